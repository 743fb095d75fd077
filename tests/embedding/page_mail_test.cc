// Mailing a page: Simple MAPI's answers, and the mailto: address that carries a page address
// from the page without letting it add fields or recipients.
#include "embedding/page_mail.h"

#include <gtest/gtest.h>

#include <string>

namespace embedding {
namespace {

// Keeps only the low byte of each UTF-16 unit. That loses nothing here: every non-ASCII character
// of a correct result is percent-encoded, so the expected URLs are plain ASCII.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(PageMailTest, SendDocumentsResults) {
  struct Case {
    std::uint32_t result;
    MailOutcome expected;
  };
  // Only 0 and 1 count as handed over and only 26 as unavailable. Every other code, the neighbours
  // 25 and 27 and the largest value included, is a failure.
  const Case cases[] = {
      {0, MailOutcome::kHandedOver}, {1, MailOutcome::kHandedOver},
      {2, MailOutcome::kFailed},     {3, MailOutcome::kFailed},
      {25, MailOutcome::kFailed},    {26, MailOutcome::kUnavailable},
      {27, MailOutcome::kFailed},    {0xFFFFFFFFu, MailOutcome::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(ClassifySendDocumentsResult(c.result), c.expected);
  }
}

TEST(PageMailTest, ThePageAddressIsOneEncodedBodyValue) {
  struct Case {
    const char* name;
    std::u16string_view address;
    const char* expected;
  };
  // The address is always the single body value after a fixed subject. Every reserved character,
  // "?", "&", "=", "#", "%", ":", "@", CR and LF included, is percent-encoded, so the address
  // cannot close the body or start a cc or bcc field. Text is encoded as UTF-8 first, and each
  // unpaired surrogate becomes U+FFFD (%EF%BF%BD), so "\xD83Dz" gives %EF%BF%BDz. An embedded NUL
  // is kept as %00.
  const Case cases[] = {
      {"plain", u"http://a.test/x", "mailto:?subject=From%20Browser&body=http%3A%2F%2Fa.test%2Fx"},
      {"added recipients", u"http://a.test/?&bcc=evil@x.test&cc=b@x.test",
       "mailto:?subject=From%20Browser&body="
       "http%3A%2F%2Fa.test%2F%3F%26bcc%3Devil%40x.test%26cc%3Db%40x.test"},
      {"fragment, spaces, percent", u"http://a.test/a b#c%20",
       "mailto:?subject=From%20Browser&body=http%3A%2F%2Fa.test%2Fa%20b%23c%2520"},
      {"line breaks cannot add headers", u"x\r\nBcc: e@x.test",
       "mailto:?subject=From%20Browser&body=x%0D%0ABcc%3A%20e%40x.test"},
      {"unreserved stay", u"-._~AZaz09", "mailto:?subject=From%20Browser&body=-._~AZaz09"},
      {"two- and three-byte UTF-8", u"\u00e9\u20ac",
       "mailto:?subject=From%20Browser&body=%C3%A9%E2%82%AC"},
      {"surrogate pair", u"\U0001F600", "mailto:?subject=From%20Browser&body=%F0%9F%98%80"},
      {"lone high surrogate at the end", u"a\xD83D",
       "mailto:?subject=From%20Browser&body=a%EF%BF%BD"},
      {"lone low surrogate", u"\xDE00z", "mailto:?subject=From%20Browser&body=%EF%BF%BDz"},
      {"high surrogate before a non-surrogate", u"\xD83Dz",
       "mailto:?subject=From%20Browser&body=%EF%BF%BDz"},
      {"NUL", std::u16string_view(u"a\0b", 3), "mailto:?subject=From%20Browser&body=a%00b"},
      {"empty", u"", "mailto:?subject=From%20Browser&body="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Narrow(PageMailtoUrl(c.address)), c.expected);
  }
}

}  // namespace
}  // namespace embedding
