// The privacy sheet.
#include "ui/screens/privacy_sheet.hpp"

#include "ui/kit/buttons.hpp"
#include "ui/kit/palette.hpp"
#include "ui/screens/data_folder_text.hpp"

namespace vesklar {

using namespace platform;

namespace {

// Builds one titled paragraph. The body is fixed vertically so a long text wraps to its full
// height within the sheet's width.
View paragraph(const QString& title, const QString& body) {
    return VStack(
        HAlign::leading, 3,
        {
            Text(title).font(Font::rounded(13, Weight::semibold)).foreground(Palette::ink),
            Text(body).font(Font::rounded(13)).foreground(Palette::muted).fixedSize(false, true),
        });
}

} // namespace

// The data folder's text is put into the sentence with arg, replacing the %1 placeholder.
QString PrivacySheet::keepsText() {
    // On macOS this names ~/Library/Application Support/Vesklar.
    const QString folder = dataFolderText();
    return QStringLiteral("One summary file of numbers and names in %1, so the report opens "
                          "instantly. Delete it from Settings.")
        .arg(folder);
}

View PrivacySheet::body() const {
    // The dismiss action is copied so the button's closure can hold it by value.
    const std::function<void()> close = dismiss;
    // The sheet is a 520-point-wide column on the cream background, with 14 points between its
    // header, its five paragraphs and the button row.
    return VStack(HAlign::leading, 14,
                  {
                      HStack(VAlign::center, 10,
                             {
                                 SymbolImage("lock.shield.fill")
                                     .font(Font::system(22))
                                     .foreground(Palette::green),
                                 Text("Nothing leaves this Mac")
                                     .font(Font::rounded(22, Weight::bold))
                                     .foreground(Palette::ink),
                             }),
                      paragraph(QStringLiteral("What it reads"),
                                QStringLiteral("Your Messages database and your Contacts database, "
                                               "both read-only. It never copies them anywhere.")),
                      paragraph(QStringLiteral("What it computes"),
                                QStringLiteral("Counts, dates, streaks, reply gaps, emoji and word "
                                               "frequencies. It never stores or displays the text "
                                               "of a message.")),
                      paragraph(QStringLiteral("What it keeps"), keepsText()),
                      // This build opens no network connection at all, the update check included.
                      paragraph(QStringLiteral("What it sends"),
                                QStringLiteral("Nothing. Vesklar has no account, no analytics, and "
                                               "no server for your data. It makes no network "
                                               "connection at all: checking for updates only names "
                                               "the version you have installed.")),
                      paragraph(QStringLiteral("Share cards"),
                                QStringLiteral("Rendered on this Mac to your clipboard or Desktop. "
                                               "Sharing them is entirely up to you.")),
                      HStack({Spacer(), View(PrimaryButton{"Got it", std::nullopt,
                                                           [close] {
                                                               // An empty dismiss action is skipped, so pressing
                                                               // "Got it" does nothing when the sheet was given
                                                               // none.
                                                               if (close)
                                                                   close();
                                                           }})
                                            .tag("privacy.done")}),
                  })
        .padding(26)
        .frame(520, std::nullopt)
        .background(Color(Palette::cream))
        .tag("privacy.sheet");
}

} // namespace vesklar
