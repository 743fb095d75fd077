// RenderViewZoomer_IE: the visitor of ViewMsg_ZoomHostViews. Every view whose current URL has the
// given URL's host is told to zoom to the level (0x9419 to its hosting window).
#ifndef TESSEL_HOST_WIN_RENDER_VIEW_ZOOMER_IE_H_
#define TESSEL_HOST_WIN_RENDER_VIEW_ZOOMER_IE_H_

#include <cstdint>
#include <string>

#include "host/win/render_view_visitor_ie.h"
#include "url/gurl.h"

class RenderViewZoomer_IE final : public RenderViewVisitor_IE {
 public:
  RenderViewZoomer_IE(const GURL& url, std::int32_t zoom_level)
      : host_(url.host()), zoom_level_(zoom_level) {}

  bool Visit(RenderView_IE* view) override;

 private:
  std::string host_;
  std::int32_t zoom_level_;
};

#endif  // TESSEL_HOST_WIN_RENDER_VIEW_ZOOMER_IE_H_
