// Turns a story into an H.264 MP4 file, frame by frame from the story canvas, without blocking
// the main thread's event loop; also names the Desktop file an export from the window writes to.
#pragma once

#include "engine/name_style.hpp"
#include "model/analysis_result.hpp"
#include "platform/media/video_writer.hpp"
#include "ui/story/story_canvas.hpp"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesklar {

class StoryExporter {
public:
    StoryExporter() = delete;

    using Progress = std::function<void(double fraction)>;
    using Completion = std::function<void(Result<> exported)>;
    // Draws one frame (1080 × 1920 pixels). Called on worker threads, several at once; a null
    // image means the frame could not be drawn.
    using FrameRenderer = std::function<QImage(const StoryCanvas& canvas)>;
    using WriterFactory =
        std::function<Result<std::unique_ptr<platform::VideoWriter>>(const std::string& path)>;

    // Seams for tests and the benchmark; the defaults are what the program uses.
    struct Options {
        // Empty: the story canvas at scale 2, opaque, drawn straight into the frame's memory.
        FrameRenderer renderer;
        WriterFactory makeWriter; // empty: the FFmpeg writer
        int renderThreads = 0;    // 0: defaultRenderThreads()
        // Encoder tuning; empty: defaultTrackSettings(). Size, rate and bit rate are fixed.
        std::optional<platform::VideoTrackSettings> track;
    };

    // The encoder tuning every export uses unless told otherwise.
    static platform::VideoTrackSettings defaultTrackSettings();
    // Frames drawn at once: a quarter of the cores, which keeps ahead of the encoder on the
    // rest.
    static int defaultRenderThreads();

    // A file on the Desktop that does not exist at the moment of the call:
    // "Vesklar story 2024.mp4", then "Vesklar story 2024 2.mp4", … ("all time" for no year).
    static QString outputURL(std::optional<int64_t> year);
    // The name that follows `taken` among those outputURL() tries, in the same folder.
    static QString nextOutputURL(const QString& taken, std::optional<int64_t> year);

    // The frames a story of `result` has at `fps`.
    static int frameCount(const AnalysisResult& result, int fps);

    // Starts exporting `result` to `path` and returns at once; the work runs on the calling
    // (main) thread's event loop, handing it back every third frame and while the encoder is
    // busy. `progress` receives 0, 3/N, 6/N, … and finally 1.0; `done` is called once, with the
    // outcome. Both are called on the calling thread. The video replaces what is at `path`
    // only once it is complete, and only if that is a regular file; a failed export leaves it
    // as it was. An export still running when the application object is destroyed stops
    // without calling back.
    static void exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                            int fps, Progress progress, Completion done);
    static void exportStory(const AnalysisResult& result, NameStyle names, const QString& path,
                            int fps, Progress progress, Completion done, Options options);

    // The same to a name of outputURL()'s that replaces nothing: the video takes `path` when
    // it is complete, or, if something is there by then, the next free name after it
    // (nextOutputURL() for the result's year). `done` gives the name taken.
    using NewFileCompletion = std::function<void(Result<QString> savedAt)>;
    static void exportStoryAsNew(const AnalysisResult& result, NameStyle names, const QString& path,
                                 int fps, Progress progress, NewFileCompletion done,
                                 Options options);

    // Ends every export still running, at once and without waiting for its frames: its
    // renderers and encoder stop, its unfinished video is removed (the path keeps what it had)
    // and its `done` is called with `abandonedMessage`. For the program's end, which would
    // otherwise leave the unfinished video behind. Main thread only.
    static void abandonAll();
    static constexpr const char* abandonedMessage =
        "export cancelled: Vesklar was closed before the video was complete";

    // The frame picture the program draws: the canvas rendered at scale 2, opaque.
    static QImage renderCanvas(const StoryCanvas& canvas);
};

} // namespace vesklar
