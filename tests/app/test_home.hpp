// An isolated home for one test: HOME, the XDG data and config folders and the settings store
// all point into a fresh temporary folder, restored afterwards.
#pragma once

#include "fixtures/home_folder.hpp"
#include "fixtures/messages_db.hpp"
#include "model/analysis_result.hpp"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <map>
#include <string>

namespace vesklar::testing {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::string& path() const { return home_.path(); }
    QString qpath() const { return QString::fromStdString(home_.path()); }
    QString dataHome() const { return qpath() + "/.local/share"; }
    QString configHome() const { return qpath() + "/.config"; }
    // Where the cache file of this home lies.
    QString cacheFile() const { return dataHome() + "/Vesklar/report.json"; }

    // A small Messages database: one person over 2023 and 2024, and one group chat in 2024.
    void writeMessages();

    // The environment for a child process of this home.
    QProcessEnvironment processEnvironment() const;

private:
    fixtures::HomeFolder home_;
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; gives `done()` at the end.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// A small hand-made summary: 42 messages, one person named "Ann / Climbing".
AnalysisResult sampleResult();

// Reads a whole file; empty when missing.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace vesklar::testing
