// GURL: a URL value (canonical text, validity, component ranges).
// Provisional form: holds the text as given; the URL library replaces it with real parsing.
#ifndef TESSEL_URL_GURL_H_
#define TESSEL_URL_GURL_H_

#include <string>
#include <string_view>

class GURL {
 public:
  GURL() = default;
  explicit GURL(std::string_view text) : spec_(text), valid_(text.find(':') != std::string_view::npos) {}
  explicit GURL(std::u16string_view text) {
    for (char16_t c : text) spec_.push_back(static_cast<char>(c));
    valid_ = spec_.find(':') != std::string::npos;
  }

  [[nodiscard]] const std::string& spec() const { return spec_; }
  [[nodiscard]] const std::string& possibly_invalid_spec() const { return spec_; }
  [[nodiscard]] bool is_valid() const { return valid_; }
  [[nodiscard]] bool is_empty() const { return spec_.empty(); }

  friend bool operator==(const GURL& a, const GURL& b) { return a.spec_ == b.spec_; }

 private:
  std::string spec_;
  bool valid_ = false;
};

#endif  // TESSEL_URL_GURL_H_
