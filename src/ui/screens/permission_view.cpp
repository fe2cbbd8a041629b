// The permission screen.
#include "ui/screens/permission_view.hpp"

#include "state/app_state.hpp"
#include "state/screenshot_mode.hpp"
#include "ui/kit/app_icon_view.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/card_style.hpp"
#include "ui/kit/palette.hpp"

#include <memory>

namespace vesklar {

using namespace platform;

namespace {

// The hint's button quits and relaunches through the state. The closure holds the state's pointer,
// so the state must outlive the view.
View hint(AppState* s) {
    return VStack(HAlign::center, 8,
                  {
                      Text("Already flipped the switch? macOS sometimes only applies it to a "
                           "fresh launch.")
                          .font(Font::rounded(13))
                          .foreground(Palette::muted),
                      SoftButton{"Quit and reopen Vesklar", QStringLiteral("arrow.clockwise"),
                                 [s] { s->relaunch(); }},
                  })
        .tag("permission.hint");
}

// Whether the disclosure is open, and the setter that changes it, come from the caller's local
// state, so this function keeps no state of its own. Its text is fixed vertically so it wraps
// instead of being cut off, and the group is at most 460 points wide and aligned to the leading
// edge.
View whyDisclosure(bool open, std::function<void(bool)> setOpen) {
    return DisclosureGroup(
               Text("Why does it need this?")
                   .font(Font::rounded(13, Weight::semibold))
                   .foreground(Palette::orange)
                   .tag("permission.whyLabel"),
               open, std::move(setOpen),
               Text("There is no narrower permission for the Messages database. Vesklar opens it "
                    "read-only, counts, and keeps one small summary of numbers and names in its "
                    "own folder. It never stores, shows, or sends message text. Revoke access "
                    "any time in the same pane.")
                   .font(Font::rounded(13))
                   .foreground(Palette::muted)
                   .fixedSize(false, true)
                   .padding(Edge::top, 6)
                   .tag("permission.why"),
               Palette::orange)
        .frame(FlexFrame{.maxWidth = 460, .alignment = Alignment::leading()})
        .padding(Edge::top, 4);
}

} // namespace

// The function-local static is built on the first call and lives until the program ends, so the
// reference it returns stays valid.
const QString& PermissionView::explanation() {
    static const QString text = QStringLiteral(
        "macOS keeps your Messages behind one switch: **Full Disk Access**. Flip it for Vesklar "
        "and nothing is ever uploaded, there is no server to upload to.");
    return text;
}

// The three steps are built once, like the explanation. Each step's n is the number in its circle
// and also names its tag, for example "permission.step2.text".
const std::array<PermissionView::Step, 3>& PermissionView::steps() {
    static const std::array<Step, 3> list{{
        {1, QStringLiteral("Open System Settings below.")},
        {2, QStringLiteral("Press **+**, pick **Vesklar**, switch it on.")},
        {3, QStringLiteral("Come back. We'll notice.")},
    }};
    return list;
}

// The number sits in a 22-point accent circle, aligned to the top of the step's text, so a step
// whose text wraps keeps its number at the first line.
View PermissionView::Step::body() const {
    return HStack(VAlign::top, 12,
                  {
                      Text(QString::number(n))
                          .font(Font::rounded(12, Weight::bold))
                          .foreground(QColor(Qt::white))
                          .frame(22, 22)
                          .background(Circle().fill(Palette::accent)),
                      Text::markdown(text)
                          .font(Font::rounded(14))
                          .foreground(Palette::ink)
                          .tag(QStringLiteral("permission.step%1.text").arg(n))
                          .fixedSize(false, true),
                  });
}

// The step rows are built once, outside the local-state closure, and captured by value, so each
// redraw of the closure reuses them.
View PermissionView::body() const {
    AppState* s = &state;
    Views rows;
    for (const Step& step : steps())
        rows.push_back(step);
    // The disclosure's open state is kept under showWhyKey and starts closed.
    View content = StateView<bool>(
        QString::fromLatin1(showWhyKey), false, [s, rows](bool showWhy, auto setShowWhy) {
            // The column's items sit 18 points apart. The waiting row and the hint are wrapped in
            // their own column with no spacing, so the gap above the hint comes only from its own
            // top padding.
            return VStack(
                       HAlign::center, 18,
                       {
                           AppIconView{96}.body().tag("permission.icon"),
                           Text("Your messages stay on this Mac.")
                               .font(Font::rounded(30, Weight::bold))
                               .foreground(Palette::ink),
                           Text::markdown(explanation())
                               .font(Font::rounded(15))
                               .foreground(Palette::muted)
                               .multilineTextAlignment(HAlign::center)
                               .tag("permission.explanation")
                               .fixedSize(false, true)
                               .maxWidth(520),
                           cardStyle(VStack(HAlign::leading, 12, rows), 18)
                               .maxWidth(460)
                               .tag("permission.steps"),
                           View(PrimaryButton{"Open System Settings", QStringLiteral("gearshape"),
                                              [s] { s->openFullDiskAccessSettings(); }})
                               .padding(Edge::top, 4)
                               .tag("permission.open"),
                           // The hint brings its own gap, so that without it the column has none.
                           VStack(HAlign::center, 0,
                                  {
                                      HStack(VAlign::center, 8,
                                             {
                                                 ProgressSpinner(ControlSize::small),
                                                 Text(QStringLiteral("Waiting for access\u2026"))
                                                     .font(Font::rounded(13))
                                                     .foreground(Palette::muted),
                                             })
                                          .tag("permission.waiting"),
                                      // The column makes room for the hint, or closes
                                      // it, as smoothly as the hint fades.
                                      Transition(
                                          QStringLiteral("permission.hintFade"), s->waitedTooLong(),
                                          [s] { return hint(s).padding(Edge::top, 18); }, 0.25,
                                          TransitionLayout::animated),
                                  }),
                           whyDisclosure(showWhy, setShowWhy),
                       })
                .padding(40)
                .tag("permission.content");
        });
    // Screenshot mode shows the screen as it is set up, without waiting for access.
    std::function<void()> appear;
    // In screenshot mode the appear action stays empty, so showing the screen starts no polling.
    if (!isScreenshotMode())
        appear = [s] { s->startPolling(); };
    // The zero-height spacers above and below, inside a frame that fills the space it is given,
    // centre the content vertically.
    return VStack(HAlign::center, 0, {Spacer(0), content, Spacer(0)})
        .maxSize()
        .onAppear(std::move(appear));
}

} // namespace vesklar
