// RenderViewVisitor_IE: an operation run over the view set (RenderView_IE::ForEachView).
#ifndef TESSEL_HOST_WIN_RENDER_VIEW_VISITOR_IE_H_
#define TESSEL_HOST_WIN_RENDER_VIEW_VISITOR_IE_H_

class RenderView_IE;

class RenderViewVisitor_IE {
 public:
  // False stops the walk.
  virtual bool Visit(RenderView_IE* view) = 0;

 protected:
  ~RenderViewVisitor_IE() = default;
};

#endif  // TESSEL_HOST_WIN_RENDER_VIEW_VISITOR_IE_H_
