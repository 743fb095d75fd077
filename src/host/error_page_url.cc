/*
 * Builds the alternate error-page address: BuildErrorPageUrl strips the failed address's
 * credentials, query and fragment, escapes it, and appends it and the error to the base's existing
 * query.
 */
#include "host/error_page_url.h"

#include "url/replacements.h"

std::string EscapeErrorPageQueryText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() < kMaxEscapedErrorUrl ? text.size() : kMaxEscapedErrorUrl);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9');
    // Each byte is costed at one character or three ("%XX") before anything is appended, so a cut
    // never splits an escape: at 2082 characters, a "/" (3) stops the loop.
    const std::size_t piece = (plain || byte == ' ') ? 1 : 3;
    if (out.size() + piece > kMaxEscapedErrorUrl) break;
    if (plain) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

GURL BuildErrorPageUrl(const GURL& failed, std::int32_t status, const GURL& base) {
  if (failed.SchemeIs("https") || !base.is_valid()) return GURL();
  url::Replacements strip;
  strip.ClearUsername().ClearPassword().ClearQuery().ClearRef();
  std::string failed_text = failed.ReplaceComponents(strip).possibly_invalid_spec();
  // A bare "?" records that the failed address had a query; the query's text was cleared above.
  if (failed.has_query()) failed_text += '?';
  std::string query = base.query();
  query += "&url=";
  query += EscapeErrorPageQueryText(failed_text);
  query += "&sourceid=tessel&error=";
  if (status == 404) query += "http404";
  url::Replacements with_query;
  with_query.SetQueryStr(query);
  return base.ReplaceComponents(with_query);
}
