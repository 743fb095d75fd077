// Parsing a URL that is already canonical allocates at most once: the buffer of the URL's text
// (none at all when it fits the string's inline storage). Counted with a replaced global operator
// new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "url/gurl.h"

namespace {

std::size_t g_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Allocations made while parsing input and destroying the result.
std::size_t AllocationsToParse(std::string_view input, std::string* spec) {
  const std::size_t before = g_allocations;
  bool canonical = false;
  {
    const GURL url(input);
    canonical = url.is_valid() && url.spec() == input;
  }
  const std::size_t count = g_allocations - before;
  spec->assign(canonical ? "canonical" : "other");
  return count;
}

TEST(UrlAllocationTest, CanonicalUrlsAllocateAtMostOnce) {
  const struct {
    std::string_view input;
    std::size_t allocations;
  } cases[] = {
      {"a:b", 0},
      {"http://a.b/", 0},
      {"https://www.example.com/path/to/page.html?query=1#fragment", 1},
      {"file:///C:/Windows/System32/drivers/etc/hosts", 1},
      {"http://[2001:db8::1]:8080/x", 1},
      {"https://xn--mnchen-3ya.de/stra%C3%9Fe", 1},
  };
  std::string kind;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(AllocationsToParse(c.input, &kind), c.allocations);
    EXPECT_EQ(kind, "canonical");
  }
}

TEST(UrlAllocationTest, EveryCanonicalCorpusLineAllocatesAtMostOnce) {
  std::ifstream file(std::string(TESSEL_TESTDATA_DIR) + "/url_corpus.txt", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::string line;
  std::string kind;
  std::size_t canonical = 0;
  while (std::getline(file, line)) {
    if (line.find('\t') != std::string::npos) continue;
    const std::size_t count = AllocationsToParse(line, &kind);
    if (kind != "canonical") continue;
    ++canonical;
    EXPECT_LE(count, 1u) << line;
  }
  EXPECT_GT(canonical, 50000u);
}

}  // namespace
