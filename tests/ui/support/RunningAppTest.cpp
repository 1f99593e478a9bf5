/*
 * Registers the app's GTK application, presents it and waits until its window is mapped, failing
 * the test otherwise.
 */
#include "support/RunningAppTest.h"

#include "support/UiTest.h"

namespace quorvilander::testing {

void RunningAppTest::SetUp()
{
    requireDisplay();
    ASSERT_TRUE(g_application_register(G_APPLICATION(app.gtkApplication()), nullptr, nullptr));
    app.present(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return app.window() && gtk_widget_get_mapped(GTK_WIDGET(app.window())); }));
}

}  // namespace quorvilander::testing
