// url_bench: parse-and-serialise throughput of GURL over the shared URL corpus, loaded into memory
// once. Lines with a base are resolved against their base, parsed beforehand. Prints URLs per
// second, ns per URL, and heap allocations and bytes per parse (counted by the replaced global
// operator new below).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "url/gurl.h"

namespace {

std::size_t g_allocations = 0;
std::size_t g_allocated_bytes = 0;

}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  g_allocated_bytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct CorpusLine {
  std::string input;
  int base = -1;  // index into Corpus::bases
};

struct Corpus {
  std::vector<CorpusLine> lines;
  std::vector<GURL> bases;
  std::vector<std::string> canonical;  // lines that are already canonical URLs
  std::size_t with_base = 0;
};

const Corpus& GetCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::ifstream file(TESSEL_URL_CORPUS, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", TESSEL_URL_CORPUS);
      std::exit(1);
    }
    std::unordered_map<std::string, int> base_index;
    std::string line;
    while (std::getline(file, line)) {
      CorpusLine entry;
      const std::size_t tab = line.find('\t');
      entry.input = line.substr(0, tab);
      if (tab != std::string::npos) {
        const std::string base = line.substr(tab + 1);
        auto [it, inserted] = base_index.emplace(base, static_cast<int>(c.bases.size()));
        if (inserted) c.bases.emplace_back(base);
        entry.base = it->second;
        ++c.with_base;
      } else if (const GURL url(entry.input); url.is_valid() && url.spec() == entry.input) {
        c.canonical.push_back(entry.input);
      }
      c.lines.push_back(std::move(entry));
    }
    return c;
  }();
  return corpus;
}

void SetCounters(benchmark::State& state, std::size_t urls, std::size_t allocations,
                 std::size_t bytes) {
  const auto per_run = static_cast<double>(urls);
  state.counters["URLs/s"] =
      benchmark::Counter(per_run, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/URL"] = benchmark::Counter(
      per_run, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const double parses = per_run * static_cast<double>(state.iterations());
  state.counters["allocs/URL"] = static_cast<double>(allocations) / parses;
  state.counters["bytes/URL"] = static_cast<double>(bytes) / parses;
}

// Every corpus line: parsed alone, or resolved against its (parsed) base.
void BM_ParseCorpus(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t total = 0;
    const std::size_t allocations_before = g_allocations;
    const std::size_t bytes_before = g_allocated_bytes;
    for (const CorpusLine& line : corpus.lines) {
      const GURL url = line.base < 0
                           ? GURL(line.input)
                           : corpus.bases[static_cast<std::size_t>(line.base)].Resolve(line.input);
      total += url.spec().size();
    }
    allocations += g_allocations - allocations_before;
    bytes += g_allocated_bytes - bytes_before;
    benchmark::DoNotOptimize(total);
  }
  SetCounters(state, corpus.lines.size(), allocations, bytes);
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

// The corpus lines that are already canonical URLs (no base).
void BM_ParseCanonical(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::size_t total = 0;
    const std::size_t allocations_before = g_allocations;
    const std::size_t bytes_before = g_allocated_bytes;
    for (const std::string& input : corpus.canonical) {
      const GURL url(input);
      total += url.spec().size();
    }
    allocations += g_allocations - allocations_before;
    bytes += g_allocated_bytes - bytes_before;
    benchmark::DoNotOptimize(total);
  }
  SetCounters(state, corpus.canonical.size(), allocations, bytes);
}
BENCHMARK(BM_ParseCanonical)->Unit(benchmark::kMillisecond);

// The costliest hosts a peer or a page can hand the parser, each near the 2 MiB a URL may have on
// the wire: a run of combining marks in falling class order (canonical ordering), one label of
// many distinct ideographs (Punycode encoding), and "xn--" labels of many digits (decoding). Each
// once was quadratic in the host's length; the time per input is what to read.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return s;
}

constexpr std::size_t kWorstHostBytes = 2 * 1024 * 1024 - 64;

std::string WorstHostUrl(int kind) {
  std::string url = "http://";
  switch (kind) {
    case 0:  // U+0301 (class 230) then U+0316 (class 220): every mark of the second half moves
      url += "a";
      while (url.size() < kWorstHostBytes / 2) url += Utf8(0x301);
      while (url.size() < kWorstHostBytes) url += Utf8(0x316);
      break;
    case 1:
      for (char32_t i = 0; url.size() < kWorstHostBytes; ++i) url += Utf8(0x4E00 + i % 20000);
      break;
    default: {
      url += Utf8(0xE9) + ".xn--";
      unsigned r = 1;
      while (url.size() < kWorstHostBytes) {
        r = r * 1103515245 + 12345;
        url.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[(r >> 16) % 36]);
      }
      break;
    }
  }
  return url + "/";
}

void BM_WorstHost(benchmark::State& state) {
  const std::string url = WorstHostUrl(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const GURL parsed(url);
    benchmark::DoNotOptimize(parsed.is_valid());
  }
  state.counters["input_bytes"] = static_cast<double>(url.size());
}
BENCHMARK(BM_WorstHost)
    ->ArgName("marks0_ideographs1_punycode2")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The most allocations any single already-canonical URL takes to parse.
void ReportCanonicalAllocations() {
  const Corpus& corpus = GetCorpus();
  std::size_t worst = 0;
  std::string worst_input;
  for (const std::string& input : corpus.canonical) {
    const std::size_t before = g_allocations;
    {
      const GURL url(input);
      benchmark::DoNotOptimize(url.spec().data());
    }
    if (g_allocations - before > worst) {
      worst = g_allocations - before;
      worst_input = input;
    }
  }
  std::printf("corpus: %zu lines (%zu with a base), %zu already canonical\n", corpus.lines.size(),
              corpus.with_base, corpus.canonical.size());
  std::printf("most allocations for one already-canonical URL: %zu%s%s\n", worst,
              worst_input.empty() ? "" : " (",
              worst_input.empty() ? "" : (worst_input + ")").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReportCanonicalAllocations();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
