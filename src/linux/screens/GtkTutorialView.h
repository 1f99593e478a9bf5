#pragma once

#include <adwaita.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "screens/TutorialView.h"

namespace quorvilander::linux_host {

// The tutorial on GTK: the layout "TutorialViewController" (an AdwCarousel, a box for the page dots
// and the icon), and one page per layout "Tutorial<N>". A page's animated picture is the GtkStack
// with the id "animatedImageView" (it cross-fades between its pictures); the close button is the
// GtkButton with the id "closeButton" in any of the layouts, and when it sits in a GtkRevealer,
// hiding it folds the revealer so that the page keeps its layout.
//
// Besides a drag, pages turn with Left and Right (mirrored in right-to-left text), Page Up and
// Page Down, Home and End, a mouse wheel (a page taller than the window scrolls first), and the page dots, which are buttons. The dots take no
// keyboard focus, so that Tab goes from the pages straight to the close button. Escape is told to
// the controller as a request to leave.
class GtkTutorialView final : public TutorialView {
public:
    // The view from its layouts; nothing when the screen's own layout is missing or incomplete.
    static std::unique_ptr<GtkTutorialView> load();
    ~GtkTutorialView() override;
    GtkTutorialView(const GtkTutorialView&) = delete;
    GtkTutorialView& operator=(const GtkTutorialView&) = delete;

    GtkWidget* widget() const { return root_.get(); }
    AdwCarousel* carousel() const { return contentScrollView_.get(); }
    GtkWidget* closeButton() const { return closeButton_.get(); }
    GtkWidget* icon() const { return iconImageView_.get(); }
    // The animated picture of the page, or nullptr.
    GtkStack* animatedImageView(int pageIndex) const;
    // The page dots' buttons, in page order.
    const std::vector<GtkWidget*>& pageDots() const { return pageDots_; }

    bool addPage(const std::string& layoutName) override;
    void setPageControl(int currentPage, int numberOfPages) override;
    IconLayout iconLayout() const override;
    void setIconLayout(const IconLayout& layout) override;
    void setIconHidden(bool hidden) override;
    void setCloseButtonHidden(bool hidden) override;
    void crossDissolveImage(int pageIndex, const std::string& imageName,
                            std::chrono::milliseconds duration) override;

private:
    explicit GtkTutorialView(GtkBuilder* builder);
    static void positionChanged(AdwCarousel*, GParamSpec*, gpointer self);
    static void closeClicked(GtkButton*, gpointer self);
    static void pageChanged(AdwCarousel*, guint index, gpointer self);
    static gboolean keyPressed(GtkEventControllerKey*, guint keyval, guint keycode, GdkModifierType state,
                               gpointer self);
    static gboolean wheelScrolled(GtkEventControllerScroll*, double dx, double dy, gpointer self);
    // Turns to the page counted from where the carousel is heading (a turn still running counts
    // as done), kept within the pages.
    void turnBy(int pages);
    // The page shown can scroll its text further in the wheel's direction.
    bool pageCanScroll(double dy) const;
    void turnTo(int pageIndex);
    void rebuildPageDots(int numberOfPages);
    void adoptCloseButton(GtkBuilder* builder);
    GdkPaintable* image(const std::string& name);

    GObjectPtr<GtkWidget> root_;
    GObjectPtr<AdwCarousel> contentScrollView_;
    GObjectPtr<GtkWidget> pageControl_;
    GObjectPtr<GtkWidget> iconImageView_;
    GObjectPtr<GtkWidget> closeButton_;
    std::vector<GObjectPtr<GtkStack>> animatedImageViews_;
    std::map<std::string, GObjectPtr<GdkTexture>> images_;
    std::vector<GtkWidget*> pageDots_;
    // The page the carousel shows or is turning to.
    int heading_ = 0;
    // The tick callback that makes a turn asked for before the first layout.
    guint pendingTurn_ = 0;
    // When the last wheel turn was made; one turn per notch, and a fast wheel's burst counts once.
    gint64 lastWheelTurn_ = 0;
    gulong positionHandler_ = 0;
    gulong pageChangedHandler_ = 0;
    gulong closeHandler_ = 0;
};

}  // namespace quorvilander::linux_host
