// Runs the application's story exports through StoryExporter; paths cross as local 8-bit names.
#include "ui/story/story_video_export.hpp"

#include <QFile>

namespace vesklar {

StoryVideoExport::StoryVideoExport(StoryExporter::Options options) : options_(std::move(options)) {}

std::string StoryVideoExport::outputPath(std::optional<int64_t> year) {
    return QFile::encodeName(StoryExporter::outputURL(year)).toStdString();
}

void StoryVideoExport::run(AnalysisResult r, NameStyle names, std::string path, int fps,
                           std::function<void(double)> progress,
                           std::function<void(Result<> exported)> done) {
    StoryExporter::exportStory(r, names, QFile::decodeName(QByteArray::fromStdString(path)), fps,
                               std::move(progress), std::move(done), options_);
}

} // namespace vesklar
