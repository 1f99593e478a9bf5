#pragma once

#include <adwaita.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linux/services/GObjectPtr.h"
#include "screens/TutorialView.h"

namespace quorvilander::linux_host {

// The tutorial on GTK: the layout "TutorialViewController" (an AdwCarousel with its page dots and
// the icon), and one page per layout "Tutorial<N>". A page's animated picture is the GtkStack with
// the id "animatedImageView" (it cross-fades between its pictures); the close button is the
// GtkButton with the id "closeButton" in any of the layouts, and when it sits in a GtkRevealer,
// hiding it folds the revealer so that the page keeps its layout.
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
    void adoptCloseButton(GtkBuilder* builder);
    GdkPaintable* image(const std::string& name);

    GObjectPtr<GtkWidget> root_;
    GObjectPtr<AdwCarousel> contentScrollView_;
    GObjectPtr<GtkWidget> pageControl_;
    GObjectPtr<GtkWidget> iconImageView_;
    GObjectPtr<GtkWidget> closeButton_;
    std::vector<GObjectPtr<GtkStack>> animatedImageViews_;
    std::map<std::string, GObjectPtr<GdkTexture>> images_;
    gulong positionHandler_ = 0;
    gulong closeHandler_ = 0;
};

}  // namespace quorvilander::linux_host
