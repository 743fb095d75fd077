/*
 * Builds GURL values by parsing text, optionally against a base, and derives new URLs by
 * assembling a text from chosen components and parsing it again. Init is the one parse step: on
 * success spec_ and parsed_ hold the parsed form, and on failure spec_ keeps the raw input while
 * parsed_ is reset apart from the scheme set. ReplaceComponents takes each component either from
 * the Replacements or from the current URL, refuses scheme, host or port text that would re-split
 * the URL, escapes delimiters in the other parts and reparses. The Get* helpers are preset
 * replacements, and the predicates read the parsed scheme and host types.
 */
#include "url/gurl.h"

#include "url/url_parser.h"
#include "url/utf.h"

namespace {

using Part = url::Replacements::Part;
using Action = url::Replacements::Action;

// The text of one component after replacements: has_value false means absent.
struct ComponentText {
  // Separates an absent component from a present empty one: the assembly below writes '?' or '#'
  // for a present empty query or ref, and nothing for an absent one.
  bool has_value = false;
  std::string_view text;
};

// Set gives the replacement text, Clear gives absent, and Keep gives the current text, present
// only when the current URL has that component.
ComponentText Choose(const url::Replacements& r, Part part, std::string_view current,
                     bool present) {
  switch (r.action(part)) {
    case Action::kSet:
      return {true, r.value(part)};
    case Action::kClear:
      return {};
    case Action::kKeep:
      break;
  }
  return {present, current};
}

// Appends text with the delimiters that would end it escaped.
void AppendEscaping(std::string_view text, std::string_view delimiters, std::string& out) {
  for (const char c : text) {
    if (delimiters.find(c) != std::string_view::npos) {
      // Example: '@' (0x40) becomes %40 and '#' (0x23) becomes %23; b >> 4 picks the high digit
      // and b & 15 picks the low one.
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
}

// Whether a replaced scheme, host or port can stand in the assembled text as that component
// alone. Each is appended as it is, so a delimiter inside it would re-split the URL ("evil/x"
// as a host becomes a host and a path, "h@evil" a user name and another host, "1/x" as a port a
// port and a path): such a replacement is refused, as the parser would refuse the component.
bool IsSchemeText(std::string_view text) noexcept {
  // A scheme must start with a letter and continue with letters, digits, '+', '-' or '.', so
  // "1http" and the empty text are refused.
  if (text.empty()) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(text.front())) return false;
  for (const char c : text) {
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool IsHostText(std::string_view text) noexcept {
  if (text.find_first_of("/\\?#@") != std::string_view::npos) return false;
  // Text without a colon passes. With a colon, the text must be bracketed and its first bracket
  // after index 0 must be the last character: "[::1]" passes (the ']' at index 4 is last), while
  // "[a]:b]" fails on the ']' at index 2.
  if (text.find(':') == std::string_view::npos) return true;
  // Only a bracketed IPv6 literal may hold a colon.
  return text.size() >= 2 && text.front() == '[' && text.back() == ']' &&
         text.find_first_of("[]", 1) == text.size() - 1;
}

// Digits only; an empty port passes, and the assembly then writes no ':' for it.
bool IsPortText(std::string_view text) noexcept {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Only Set actions are checked, because kept components come from a URL that has already been
// parsed, and cleared ones are simply absent.
bool ReplacementsFit(const url::Replacements& r) noexcept {
  if (r.action(Part::kScheme) == Action::kSet && !IsSchemeText(r.value(Part::kScheme))) {
    return false;
  }
  if (r.action(Part::kHost) == Action::kSet && !IsHostText(r.value(Part::kHost))) return false;
  return r.action(Part::kPort) != Action::kSet || IsPortText(r.value(Part::kPort));
}

// Whether host is canonical_domain or one of its subdomains.
bool HostIsInDomain(std::string_view host, std::string_view domain) noexcept {
  if (host.empty() || domain.empty()) return false;
  if (host.back() == '.' && domain.back() != '.') host.remove_suffix(1);
  if (host.size() < domain.size()) return false;
  const std::string_view tail = host.substr(host.size() - domain.size());
  if (tail != domain) return false;
  return domain.front() == '.' || host.size() == domain.size() ||
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

GURL::GURL(std::string_view url_string) { Init(url_string, nullptr, url::SchemeSet::kGurl); }

GURL::GURL(std::u16string_view url_string) {
  Init(url::utf::Utf16ToUtf8(url_string), nullptr, url::SchemeSet::kGurl);
}

GURL::GURL(std::string_view url_string, url::SchemeSet schemes) {
  Init(url_string, nullptr, schemes);
}

GURL::GURL(std::u16string_view url_string, url::SchemeSet schemes) {
  Init(url::utf::Utf16ToUtf8(url_string), nullptr, schemes);
}

void GURL::Init(std::string_view text, const GURL* base, url::SchemeSet schemes) {
  if (base) {
    const url::BaseUrl base_url{base->spec_, base->parsed_};
    is_valid_ = url::ParseUrl(text, &base_url, schemes, spec_, parsed_);
  } else {
    is_valid_ = url::ParseUrl(text, nullptr, schemes, spec_, parsed_);
  }
  // On failure the caller's text stays in spec_ and the scheme set is kept, while every other
  // parsed field is reset.
  if (!is_valid_) {
    spec_.assign(text);
    parsed_ = url::Parsed{};
    parsed_.scheme_set = schemes;
  }
}

GURL GURL::Resolve(std::string_view relative) const {
  GURL result;
  // An invalid base cannot resolve anything: the result is invalid, and its spec is the relative
  // text as given.
  if (!is_valid_) {
    result.spec_.assign(relative);
    return result;
  }
  result.Init(relative, this, parsed_.scheme_set);
  return result;
}

GURL GURL::Resolve(std::u16string_view relative) const {
  return Resolve(url::utf::Utf16ToUtf8(relative));
}

GURL GURL::ReplaceComponents(const Replacements& r) const {
  // An invalid URL or a refused replacement gives an empty, invalid GURL.
  if (!is_valid_ || !ReplacementsFit(r)) return GURL();
  const url::Parsed& p = parsed_;
  // Scheme and path are passed as present, so Keep always keeps them.
  const ComponentText new_scheme = Choose(r, Part::kScheme, scheme_piece(), true);
  const ComponentText new_username =
      Choose(r, Part::kUsername, username_piece(), p.username.is_valid());
  const ComponentText new_password =
      Choose(r, Part::kPassword, password_piece(), p.password.is_valid());
  const ComponentText new_host = Choose(r, Part::kHost, host_piece(), p.host.is_valid());
  const ComponentText new_port = Choose(r, Part::kPort, port_piece(), p.port.is_valid());
  const ComponentText new_path = Choose(r, Part::kPath, path_piece(), true);
  const ComponentText new_query = Choose(r, Part::kQuery, query_piece(), p.query.is_valid());
  const ComponentText new_ref = Choose(r, Part::kRef, ref_piece(), p.ref.is_valid());

  // Assemble a text whose parse gives the wanted components, then canonicalise it.
  std::string text(new_scheme.text);
  text.push_back(':');
  if (new_host.has_value) {
    text.append("//");
    // User info is written only when the name or the password is non-empty. The name also escapes
    // ':', because its first ':' would start the password. Example: user "a@b" with password "p"
    // gives "a%40b:p@".
    const bool has_user = new_username.has_value && !new_username.text.empty();
    const bool has_pass = new_password.has_value && !new_password.text.empty();
    if (has_user || has_pass) {
      AppendEscaping(new_username.text, ":@/\\?#", text);
      if (has_pass) {
        text.push_back(':');
        AppendEscaping(new_password.text, "@/\\?#", text);
      }
      text.push_back('@');
    }
    text.append(new_host.text);
    if (new_port.has_value && !new_port.text.empty()) {
      text.push_back(':');
      text.append(new_port.text);
    }
    // A path that does not start with a slash gets one, so it does not run into the host or port:
    // host "h" with path "x" gives "//h/x".
    if (new_path.has_value && !new_path.text.empty() && new_path.text.front() != '/' &&
        new_path.text.front() != '\\') {
      text.push_back('/');
    }
  } else if (new_path.has_value && new_path.text.size() >= 2 && new_path.text[0] == '/' &&
             new_path.text[1] == '/') {
    // Keeps a path that starts with "//" from being read as a host.
    text.append("/.");
  }
  // The path and the query escape the delimiters that would end them; the ref comes last, so it is
  // appended as it is.
  if (new_path.has_value) AppendEscaping(new_path.text, "?#", text);
  if (new_query.has_value) {
    text.push_back('?');
    AppendEscaping(new_query.text, "#", text);
  }
  if (new_ref.has_value) {
    text.push_back('#');
    text.append(new_ref.text);
  }
  // The assembled text is parsed again with this URL's scheme set, so the result comes out of the
  // same parser as any other GURL.
  return GURL(text, parsed_.scheme_set);
}

GURL GURL::GetWithEmptyPath() const {
  if (!is_valid_ || !IsStandard()) return GURL();
  Replacements r;
  r.SetPathStr("/").ClearQuery().ClearRef();
  return ReplaceComponents(r);
}

GURL GURL::GetOrigin() const {
  if (!is_valid_) return GURL();
  // File URLs and non-standard schemes get an empty GURL, with one exception: for a blob URL whose
  // path parses as an http or https URL, that inner URL's origin is returned.
  if (parsed_.scheme_type == url::SchemeType::kFile || !IsStandard()) {
    if (SchemeIs("blob")) {
      const GURL inner(path_piece(), parsed_.scheme_set);
      if (inner.SchemeIsHTTPOrHTTPS()) return inner.GetOrigin();
    }
    return GURL();
  }
  std::string text(scheme_piece());
  text.append("://");
  text.append(host_piece());
  if (has_port()) {
    text.push_back(':');
    text.append(port_piece());
  }
  text.push_back('/');
  return GURL(text, parsed_.scheme_set);
}

GURL GURL::GetWithoutCredentials() const {
  if (!is_valid_) return GURL();
  Replacements r;
  r.ClearUsername().ClearPassword();
  return ReplaceComponents(r);
}

GURL GURL::GetWithoutRef() const {
  if (!is_valid_) return GURL();
  Replacements r;
  r.ClearRef();
  return ReplaceComponents(r);
}

GURL GURL::GetAsReferrer() const {
  if (!is_valid_) return GURL();
  Replacements r;
  // A referrer drops the credentials and the ref but keeps the path and the query.
  r.ClearUsername().ClearPassword().ClearRef();
  return ReplaceComponents(r);
}

bool GURL::IsStandard() const noexcept { return is_valid_ && url::IsSpecial(parsed_.scheme_type); }

bool GURL::SchemeIs(std::string_view lower_ascii_scheme) const noexcept {
  return is_valid_ && scheme_piece() == lower_ascii_scheme;
}

bool GURL::SchemeIsHTTPOrHTTPS() const noexcept {
  return is_valid_ && (parsed_.scheme_type == url::SchemeType::kHttp ||
                       parsed_.scheme_type == url::SchemeType::kHttps);
}

bool GURL::SchemeIsWSOrWSS() const noexcept {
  return is_valid_ && (parsed_.scheme_type == url::SchemeType::kWs ||
                       parsed_.scheme_type == url::SchemeType::kWss);
}

bool GURL::SchemeIsFile() const noexcept {
  return is_valid_ && parsed_.scheme_type == url::SchemeType::kFile;
}

bool GURL::SchemeIsCryptographic() const noexcept {
  return is_valid_ && (parsed_.scheme_type == url::SchemeType::kHttps ||
                       parsed_.scheme_type == url::SchemeType::kWss);
}

bool GURL::HostIsIPAddress() const noexcept {
  return is_valid_ &&
         (parsed_.host_type == url::HostType::kIPv4 || parsed_.host_type == url::HostType::kIPv6);
}

bool GURL::DomainIs(std::string_view canonical_domain) const noexcept {
  return is_valid_ && HostIsInDomain(host_piece(), canonical_domain);
}

std::string GURL::HostNoBrackets() const {
  std::string_view host = host_piece();
  // Only a bracketed host loses its brackets: "[::1]" gives "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return std::string(host);
}

// Gives the path, plus "?" and the query when a query is present; the ref is never included.
std::string GURL::PathForRequest() const {
  std::string result(path_piece());
  if (has_query()) {
    result.push_back('?');
    result.append(query_piece());
  }
  return result;
}

int GURL::EffectiveIntPort() const noexcept {
  // An explicit port wins; otherwise the scheme's default port is used, and an invalid URL gives
  // -1.
  if (parsed_.port_number >= 0) return parsed_.port_number;
  return is_valid_ ? url::DefaultPort(parsed_.scheme_type) : -1;
}
