// The share sheet: the card list and name styles on the left, a live preview on the right,
// and the buttons that copy or save the chosen card as a 1080 x 1920 picture.
#include "ui/share/share_sheet.hpp"

#include "platform/system/pasteboard.hpp"
#include "platform/view/controls.hpp"
#include "platform/view/state.hpp"
#include "ui/share/desktop_png.hpp"
#include "ui/share/share_card_view.hpp"
#include "ui/kit/buttons.hpp"
#include "ui/kit/name_text.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/row_or_column.hpp"
#include "ui/kit/ui_text.hpp"

#include <memory>

namespace vesklar {

using namespace platform;

namespace {

// The sheet's own state lives as long as the sheet is on screen. The slot is made empty and
// filled on the first pass that shows the sheet, which is when the stored name style is read.
struct ModelSlot {
    std::unique_ptr<ShareSheetModel> model;
};
using Slot = std::shared_ptr<ModelSlot>;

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

} // namespace

ShareSheetModel::Services ShareSheet::systemServices() {
    return {renderShareCard, platform::copyImageToPasteboard, desktopFolder,
            ToastNotice::mainThreadScheduler()};
}

View ShareSheet::body() const {
    // Shared by the buttons, so a rebuild copies the result once.
    auto current = std::make_shared<const std::optional<AnalysisResult>>(result);
    const ShareCard opened = card;
    const std::string storedNames = nameStyleRaw;
    const auto makeServices = services;
    const auto close = dismiss;
    return StateView<Slot>(
        QStringLiteral("share.sheet"), std::make_shared<ModelSlot>(),
        [current, opened, storedNames, makeServices, close](const Slot& slot,
                                                            std::function<void(Slot)> set) {
            if (!slot->model) {
                slot->model = std::make_unique<ShareSheetModel>(
                    opened, makeServices ? makeServices() : ShareSheetModel::Services{});
                slot->model->applyDefaultNameStyle(storedNames);
            }
            ShareSheetModel* model = slot->model.get();
            // Storing the same slot again is how local state asks the host to redraw.
            std::weak_ptr<ModelSlot> weakSlot = slot;
            model->setOnChange([set, weakSlot] {
                if (auto s = weakSlot.lock())
                    set(s);
            });
            // Buttons reach the model through the slot, so a click after the sheet closed
            // finds nothing.
            auto withModel = [weakSlot](auto fn) {
                return [weakSlot, fn] {
                    if (auto s = weakSlot.lock(); s && s->model)
                        fn(*s->model);
                };
            };
            auto select = [weakSlot](ShareCard c) {
                if (auto s = weakSlot.lock(); s && s->model)
                    s->model->selectCard(c);
            };
            auto choose = [weakSlot](NameStyle n) {
                if (auto s = weakSlot.lock(); s && s->model)
                    s->model->setNames(n);
            };

            const std::optional<AnalysisResult>& result = *current;
            Views controls{
                Text("Share a card").font(Font::rounded(20, Weight::bold)).foreground(Palette::ink),
                Text(
                    QStringLiteral(
                        "A 1080\u00d71920 image, ready for a story. Names default to first names."))
                    .font(Font::rounded(12))
                    .foreground(Palette::muted)
                    .fixedSize(false, true),
                cardList(*model, select).padding(Edge::top, 6),
                namesPicker(*model, choose).padding(Edge::top, 6).tag("names"),
                Spacer(),
                model->toast() ? View(Text(uiText(*model->toast()))
                                          .font(Font::rounded(12, Weight::semibold))
                                          .foreground(model->toastIsFailure() ? Palette::accent
                                                                              : Palette::green)
                                          .tag("toast"))
                               : View(),
                // Each label keeps its line: where the two do not fit side by side in the
                // column, they stack at its full width.
                RowOrColumn(8, {View(PrimaryButton{QStringLiteral("Copy image"),
                                                   QStringLiteral("doc.on.doc"),
                                                   withModel([current](ShareSheetModel& m) {
                                                       m.copyImage(*current);
                                                   }),
                                                   true})
                                    .tag("copy"),
                                View(SoftButton{QStringLiteral("Save to Desktop"),
                                                QStringLiteral("square.and.arrow.down"),
                                                withModel([current](ShareSheetModel& m) {
                                                    m.saveToDesktop(*current);
                                                }),
                                                true})
                                    .tag("save")})
                    .tag("exportButtons"),
                View(SoftButton{QStringLiteral("Done"), std::nullopt,
                                [close] {
                                    if (close)
                                        close();
                                }})
                    .tag("done"),
            };
            View column = VStack(HAlign::leading, 10, std::move(controls))
                              .padding(22)
                              .frame(280, std::nullopt);

            View preview;
            if (result) {
                const Shape frameShape = RoundedRectangle(18);
                preview = View(ShareCardView{model->selected(), *result, model->names()})
                              .scaleEffect(shareSheetPreviewScale, UnitPoint::topLeading())
                              .frame(shareCardSize.width() * shareSheetPreviewScale,
                                     shareCardSize.height() * shareSheetPreviewScale,
                                     Alignment::topLeading())
                              .clipShape(frameShape)
                              .overlay(frameShape.stroke(Palette::sand, 1))
                              .tag("preview")
                              .padding(22);
            }
            return HStack(VAlign::center, 0, {column.tag("controls"), preview})
                .background(Color(Palette::cream));
        });
}

} // namespace vesklar
