/*
 * Maps a lower-case scheme name to its SchemeType and a type to its default port. ClassifyScheme
 * switches on the name's length first, so each name is compared with at most two literals.
 */
#include "url/scheme.h"

namespace url {

SchemeType ClassifyScheme(std::string_view s, SchemeSet set) noexcept {
  switch (s.size()) {
    case 2:
      if (s == "ws") return SchemeType::kWs;
      break;
    case 3:
      if (s == "wss") return SchemeType::kWss;
      if (s == "ftp") return SchemeType::kFtp;
      break;
    case 4:
      if (s == "http") return SchemeType::kHttp;
      if (s == "file") return SchemeType::kFile;
      break;
    case 5:
      if (s == "https") return SchemeType::kHttps;
      break;
    case 6:
      // "gopher" is special only under kGurl; under kUrlStandard it falls through to kOther.
      if (s == "gopher" && set == SchemeSet::kGurl) return SchemeType::kGopher;
      break;
    default:
      break;
  }
  return SchemeType::kOther;
}

int DefaultPort(SchemeType type) noexcept {
  switch (type) {
    case SchemeType::kHttp:
    case SchemeType::kWs:
      return 80;
    case SchemeType::kHttps:
    case SchemeType::kWss:
      return 443;
    case SchemeType::kFtp:
      return 21;
    case SchemeType::kGopher:
      return 70;
    // file is special but has no default port, so it returns -1 like kOther.
    case SchemeType::kFile:
    case SchemeType::kOther:
      break;
  }
  return -1;
}

}  // namespace url
