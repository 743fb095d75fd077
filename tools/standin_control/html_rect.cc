/*
 * Exposes the rectangle's four edges to late-bound callers as dispatch ids 1 to 4, named left,
 * top, right and bottom. Each entry reads the stored rectangle through rect() and returns it as a
 * long variant, whatever the call flags are.
 */
#include "html_rect.h"

#include "dispatch_helpers.h"

namespace standin {

std::span<const DispatchMember<HtmlRect>> HtmlRect::DispatchMembers() {
  static constexpr DispatchMember<HtmlRect> kMembers[] = {
      {L"left", 1,
       [](HtmlRect& r, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(r.rect().left, out);
       }},
      {L"top", 2,
       [](HtmlRect& r, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(r.rect().top, out);
       }},
      {L"right", 3,
       [](HtmlRect& r, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(r.rect().right, out);
       }},
      {L"bottom", 4,
       [](HtmlRect& r, WORD, DISPPARAMS&, VARIANT* out) {
         return ReturnLongVariant(r.rect().bottom, out);
       }},
  };
  return kMembers;
}

}  // namespace standin
