// The story export service the application state runs exports through, over StoryExporter.
#pragma once

#include "state/story_export_service.hpp"
#include "ui/story/story_exporter.hpp"

namespace vesklar {

class StoryVideoExport final : public StoryExportService {
public:
    StoryVideoExport() = default;
    // Tests and the benchmark swap the renderer or the writer here.
    explicit StoryVideoExport(StoryExporter::Options options);

    std::string outputPath(std::optional<int64_t> year) override;
    void run(AnalysisResult r, NameStyle names, std::string path, int fps,
             std::function<void(double)> progress,
             std::function<void(Result<> exported)> done) override;
    void runAsNew(AnalysisResult r, NameStyle names, std::string path, int fps,
                  std::function<void(double)> progress,
                  std::function<void(Result<std::string> savedAt)> done) override;
    void abandonAll() override;

private:
    StoryExporter::Options options_;
};

} // namespace vesklar
