// The share sheet: the card list and name styles on the left, a live preview on the right,
// and the buttons that copy or save the chosen card as a 1080 x 1920 picture.
#include "ui/share/share_sheet.hpp"

#include "platform/system/pasteboard.hpp"
#include "platform/view/controls.hpp"
#include "platform/view/state.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/row_or_column.hpp"
#include "ui/kit/ui_text.hpp"
#include "ui/share/desktop_png.hpp"
#include "ui/share/share_card_view.hpp"

#include <memory>

namespace vesklar {

using namespace platform;

namespace {

View cardList(const ShareSheetModel& model, const std::function<void(ShareCard)>& select) {
    Views entries;
    for (ShareCard c : shareCard::allCases) {
        const bool on = c == model.selected();
        entries.push_back(
            Button([select, c] { select(c); },
                   HStack({Text(uiText(shareCard::title(c)))
                               .font(Font::rounded(13, on ? Weight::semibold : Weight::regular)),
                           Spacer()})
                       .foreground(on ? Palette::accent : Palette::ink)
                       .padding(Edge::horizontal, 10)
                       .padding(Edge::vertical, 6)
                       .background(
                           RoundedRectangle(8).fill(on ? Palette::peach : QColor(Qt::transparent))))
                .tag(QStringLiteral("list.") + uiText(shareCard::id(c))));
    }
    return VStack(HAlign::leading, 4, std::move(entries));
}

View namesPicker(const ShareSheetModel& model, const std::function<void(NameStyle)>& choose) {
    int selected = -1;
    for (size_t i = 0; i < nameStyle::allCases.size(); ++i)
        if (nameStyle::allCases[i] == model.names())
            selected = int(i);
    return RadioGroupPicker(
        QStringLiteral("Names"), nameStyleOptionTexts(), selected,
        [choose](int i) {
            if (i >= 0 && size_t(i) < nameStyle::allCases.size())
                choose(nameStyle::allCases[size_t(i)]);
        },
        Font::rounded(12));
}

// The copy and save buttons: side by side, or stacked at the column's full width where the two
// do not fit, so that each label keeps its line.
View exportButtons(const Owned<ShareSheetModel>& model,
                   const std::shared_ptr<const std::optional<AnalysisResult>>& current) {
    return RowOrColumn(
               8,
               {View(PrimaryButton{
                         QStringLiteral("Copy image"), QStringLiteral("doc.on.doc"),
                         model.with([current](ShareSheetModel& m) { m.copyImage(*current); }),
                         true})
                    .tag("copy"),
                View(SoftButton{
                         QStringLiteral("Save to Desktop"), QStringLiteral("square.and.arrow.down"),
                         model.with([current](ShareSheetModel& m) { m.saveToDesktop(*current); }),
                         true})
                    .tag("save")})
        .tag("exportButtons");
}

// The flexible space above the buttons, at least one line of the notice tall, with the notice
// on its last line: the notice comes and goes without moving the buttons or resizing the sheet.
View noticeSpace(const ShareSheetModel& model) {
    const Font font = Font::rounded(12, Weight::semibold);
    View notice;
    if (model.toast()) {
        // One line, however long the file name: a second line would push the buttons after all.
        notice = Text(*model.toast())
                     .font(font)
                     .foreground(model.toastIsFailure() ? Palette::accent : Palette::green)
                     .lineLimit(1)
                     .minimumScaleFactor(0.75)
                     .tag("toast")
                     .accessibilityAnnounced();
    }
    return Text(QStringLiteral(" "))
        .font(font)
        .opacity(0)
        .frame(FlexFrame{
            .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::bottomLeading()})
        .overlay(notice, Alignment::bottomLeading());
}

View controlsColumn(const ShareSheetModel& model, const Owned<ShareSheetModel>& owned,
                    const std::shared_ptr<const std::optional<AnalysisResult>>& current,
                    const std::function<void()>& close) {
    Views controls{
        Text("Share a card").font(Font::rounded(20, Weight::bold)).foreground(Palette::ink),
        Text(QStringLiteral(
                 "A 1080\u00d71920 image, ready for a story. Names default to first names."))
            .font(Font::rounded(12))
            .foreground(Palette::muted)
            .fixedSize(false, true),
        cardList(model, owned.with([](ShareSheetModel& m, ShareCard c) {
            m.selectCard(c);
        })).padding(Edge::top, 6),
        namesPicker(model, owned.with([](ShareSheetModel& m, NameStyle n) { m.setNames(n); }))
            .padding(Edge::top, 6)
            .tag("names"),
        noticeSpace(model),
        exportButtons(owned, current),
        View(SoftButton{QStringLiteral("Done"), std::nullopt,
                        [close] {
                            if (close)
                                close();
                        }})
            .tag("done"),
    };
    return VStack(HAlign::leading, 10, std::move(controls))
        .padding(22)
        .frame(280, std::nullopt)
        .tag("controls");
}

View preview(const ShareSheetModel& model, const std::optional<AnalysisResult>& result) {
    if (!result)
        return View();
    const Shape frameShape = RoundedRectangle(18);
    return View(ShareCardView{model.selected(), *result, model.names()})
        .scaleEffect(shareSheetPreviewScale, UnitPoint::topLeading())
        .frame(shareCardSize.width() * shareSheetPreviewScale,
               shareCardSize.height() * shareSheetPreviewScale, Alignment::topLeading())
        .clipShape(frameShape)
        .overlay(frameShape.stroke(Palette::sand, 1))
        .tag("preview")
        .padding(22);
}

} // namespace

ShareSheetModel::Services ShareSheet::systemServices() {
    return {renderShareCard, platform::copyImageToPasteboard, desktopFolder,
            platform::systemScheduler()};
}

View ShareSheet::body() const {
    // Shared by the buttons, so a rebuild copies the result once.
    auto current = std::make_shared<const std::optional<AnalysisResult>>(result);
    const std::function<void()> close = dismiss;
    // The model lives as long as the sheet is on screen; it is made on the first pass that shows
    // the sheet, which is when the stored name style is read.
    return ObjectView<ShareSheetModel>(
        QStringLiteral("share.sheet"),
        [opened = card, storedNames = nameStyleRaw,
         makeServices = services](const Owned<ShareSheetModel>& owned) {
            auto model = std::make_unique<ShareSheetModel>(
                opened, makeServices ? makeServices() : ShareSheetModel::Services{});
            model->applyDefaultNameStyle(storedNames);
            model->setOnChange([owned] { owned.changed(); });
            return model;
        },
        [current, close](ShareSheetModel& model, const Owned<ShareSheetModel>& owned) {
            return HStack(VAlign::center, 0,
                          {controlsColumn(model, owned, current, close), preview(model, *current)})
                .background(Color(Palette::cream));
        });
}

} // namespace vesklar
