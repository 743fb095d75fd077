// Mailing a page: what Simple MAPI's answer means, and the "mailto:" address that offers the
// page's address to the user's mail program when there is no Simple MAPI to attach the page with.
#ifndef TESSEL_EMBEDDING_PAGE_MAIL_H_
#define TESSEL_EMBEDDING_PAGE_MAIL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace embedding {

enum class MailOutcome : std::uint32_t {
  kFailed = 0,       // the mail program refused or failed
  kHandedOver = 1,   // the mail program took the page (or its user cancelled the mail)
  kUnavailable = 2,  // no Simple MAPI here: no library, no function, or MAPI_E_NOT_SUPPORTED
};

// MAPISendDocuments' result: SUCCESS_SUCCESS (0) and MAPI_USER_ABORT (1) hand the mail over,
// MAPI_E_NOT_SUPPORTED (26) means no mail program serves Simple MAPI, the rest are failures.
[[nodiscard]] MailOutcome ClassifySendDocumentsResult(std::uint32_t result) noexcept;

// Every UTF-16 unit but the unreserved characters (letters, digits, "-", ".", "_", "~") as the
// percent-encoded bytes of its UTF-8 form; a lone surrogate becomes U+FFFD. The page address comes
// from the page, so nothing in it may read as a field separator ("&", "?", "#", "=") of the mail.
[[nodiscard]] std::u16string PercentEncodeComponent(std::u16string_view text);

// "mailto:?subject=From%20Browser&body=" followed by the encoded page address.
[[nodiscard]] std::u16string PageMailtoUrl(std::u16string_view page_address);

}  // namespace embedding

#endif  // TESSEL_EMBEDDING_PAGE_MAIL_H_
