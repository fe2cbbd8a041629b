// The privacy sheet: its title and five paragraphs as drawn, where the summary really lies,
// and "Got it".
#include "screens_support.hpp"
#include "ui/screens/privacy_sheet.hpp"

namespace vesklar::testing {

class PrivacySheetTest : public AppStateTest {};

TEST_F(PrivacySheetTest, FiveParagraphsThatHoldForThisBuild) {
    const QStringList drawn = DrawnTexts::of(PrivacySheet{{}}, {520, 760});
    const QString all = drawn.join(' ');
    EXPECT_TRUE(drawn.contains("Nothing leaves this Mac"));
    int at = -1;
    for (const char* title :
         {"What it reads", "What it computes", "What it keeps", "What it sends", "Share cards"}) {
        const int i = int(drawn.indexOf(title));
        EXPECT_GT(i, at) << title << ": in this order";
        at = i;
    }
    EXPECT_TRUE(all.contains("Nothing. Vesklar has no account, no analytics, and no server"));
    EXPECT_TRUE(all.contains("network")) << "the second sentence says what the build sends";
    // The folder named is where the cache file is written.
    EXPECT_TRUE(PrivacySheet::keepsText().contains("~/.local/share/Vesklar"))
        << PrivacySheet::keepsText().toStdString();
    EXPECT_EQ(home.cacheFile(), home.qpath() + "/.local/share/Vesklar/report.json");
}

TEST_F(PrivacySheetTest, GotItCloses) {
    AppState& s = makeState();
    s.setShowPrivacy(true);
    Shown shown(s);
    EXPECT_NEAR(shown.rect("privacy.sheet").width(), 520, 0.01);
    saveScreen(RootView{s}, {1040, 760}, "privacy.png");
    shown.click("privacy.done");
    EXPECT_FALSE(s.showPrivacy());
}

} // namespace vesklar::testing
