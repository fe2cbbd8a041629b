// The video writer, checked by reading its files back with libavformat and decoding them.
#include "platform/media/video_probe.hpp"
#include "platform/media/video_writer.hpp"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace vesklar::platform;
namespace fs = std::filesystem;

namespace {

fs::path outputDir() {
    fs::path dir = fs::path(VESKLAR_TEST_OUTPUT_DIR) / "media";
    fs::create_directories(dir);
    return dir;
}

VideoTrackSettings portrait(int fps = 30) {
    VideoTrackSettings s;
    s.width = 1080;
    s.height = 1920;
    s.fps = fps;
    s.averageBitRate = 10'000'000;
    return s;
}

void fill(VideoFrame& f, uint8_t b, uint8_t g, uint8_t r) {
    for (int y = 0; y < f.height(); ++y) {
        // The row start is computed in std::ptrdiff_t, so y times the stride is multiplied in that
        // type and not in int; the stride is used because rows may be padded beyond width * 4.
        uint8_t* row = f.bits() + static_cast<std::ptrdiff_t>(y) * f.bytesPerRow();
        for (int x = 0; x < f.width(); ++x) {
            // Bytes go in blue, green, red, alpha order, with alpha always 255, so fill(f, 0, 0,
            // 255) paints red.
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 255;
        }
    }
}

// The writer has no completion signal, so tests poll it; a stuck writer fails the test at
// the deadline instead of hanging the suite.
constexpr auto deadline = std::chrono::seconds(60);

// The condition is checked before any sleep, so one that already holds returns at once; otherwise
// it is polled every millisecond until the deadline has passed.
template <typename Done> bool pollUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// This also succeeds once the status has left writing, so a writer that failed does not hold the
// caller for the whole deadline; the caller's next append then reports the failure.
testing::AssertionResult readyOrFailed(VideoWriter& w) {
    if (pollUntil(
            [&] { return w.isReadyForMoreData() || w.status() != VideoWriter::Status::writing; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the writer stayed busy for " << deadline.count() << " s";
}

// The status once finishing has ended, or nothing when it did not end in time.
std::optional<VideoWriter::Status> finished(VideoWriter& w) {
    if (!pollUntil([&] { return w.status() != VideoWriter::Status::finishing; }))
        return std::nullopt;
    return w.status();
}

// Runs `work` on a thread of its own and fails the test when it does not end in time. A stuck
// thread is left behind so the rest of the suite still runs.
template <typename Work> testing::AssertionResult endsInTime(Work work) {
    // The flag is shared with the thread, so a detached thread that outlives this call still
    // writes to live memory; `work` is moved into the thread, which then owns whatever it
    // captured.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t([work = std::move(work), done]() mutable {
        work();
        *done = true;
    });
    if (pollUntil([&] { return done->load(); })) {
        t.join();
        return testing::AssertionSuccess();
    }
    // A joinable std::thread that is destroyed calls std::terminate, so a thread still running at
    // the deadline must be detached before returning.
    t.detach();
    return testing::AssertionFailure() << "still running after " << deadline.count() << " s";
}

template <class T> std::string failureText(const vesklar::Result<T>& r) {
    // A success gives an empty string, so this can be streamed after any assertion without
    // checking the result first.
    return r ? std::string() : r.error().message;
}

void writeText(const fs::path& path, const std::string& text) {
    // The temporary stream truncates any existing file and flushes when it is destroyed at the end
    // of the statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the writer keeps beside `path` while it works: hidden files named after it.
std::vector<fs::path> temporariesBeside(const fs::path& path) {
    std::vector<fs::path> found;
    // For "replaced.mp4" the prefix is ".replaced.mp4."; rfind(prefix, 0) == 0 below is a
    // starts-with test.
    const std::string prefix = "." + path.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

// Appends `count` black frames, waiting for the writer between them.
testing::AssertionResult appendFrames(VideoWriter& w, int count, int fps = 30) {
    // Frame i is stamped {i, fps}, so each time is one tick past the previous one, as append
    // requires.
    for (int i = 0; i < count; ++i) {
        if (!readyOrFailed(w))
            return testing::AssertionFailure() << "busy at frame " << i;
        auto frame = w.framePool()->take();
        if (!frame)
            return testing::AssertionFailure() << "no frame";
        if (!w.append(std::move(*frame), {i, fps}))
            return testing::AssertionFailure() << failureText(w.outcome());
    }
    return testing::AssertionSuccess();
}

// EXPECT is used because ASSERT cannot return a value from this function; a writer whose track or
// start failed is still returned, and null comes only from a failed create.
std::unique_ptr<VideoWriter> startedWriter(const fs::path& path, const VideoTrackSettings& s) {
    auto made = VideoWriter::create(path.string());
    EXPECT_TRUE(made) << made.error().message;
    if (!made)
        return nullptr;
    std::unique_ptr<VideoWriter> w = std::move(*made);
    EXPECT_TRUE(w->addVideoTrack(s)) << failureText(w->outcome());
    EXPECT_TRUE(w->startWriting()) << failureText(w->outcome());
    return w;
}

} // namespace

TEST(VideoWriter, WritesHighProfilePortraitH264WithoutAudio) {
    const fs::path path = outputDir() / "writer_colours.mp4";
    auto w = startedWriter(path, portrait());
    ASSERT_TRUE(w);
    // Ten frames each of red, green and blue: a swapped channel order shows in the decode.
    const uint8_t colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (int i = 0; i < 30; ++i) {
        auto frame = w->framePool()->take();
        ASSERT_TRUE(frame);
        const auto* c = colours[i / 10];
        fill(*frame, c[0], c[1], c[2]);
        ASSERT_TRUE(readyOrFailed(*w));
        ASSERT_TRUE(w->append(std::move(*frame), {i, 30})) << failureText(w->outcome());
    }
    w->finishWriting();
    ASSERT_EQ(finished(*w), VideoWriter::Status::completed) << failureText(w->outcome());

    const auto p = vesklar::testing::probeVideo(path.string(), true);
    ASSERT_TRUE(p.opened);
    EXPECT_NE(p.formatName.find("mp4"), std::string::npos);
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.audioStreams, 0);
    EXPECT_EQ(p.otherStreams, 0);
    EXPECT_EQ(p.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(p.profile, FF_PROFILE_H264_HIGH);
    EXPECT_GT(p.level, 0);
    EXPECT_EQ(p.width, 1080);
    EXPECT_EQ(p.height, 1920);
    EXPECT_EQ(p.frameRate.num, 30);
    EXPECT_EQ(p.frameRate.den, 1);
    EXPECT_EQ(p.packets, 30);
    ASSERT_EQ(p.presentationTimes.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(p.presentationTimes[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(p.centrePixels.size(), 30u);
    // The expected values are in red, green, blue order, so each entry mirrors the row at the same
    // index above.
    const vesklar::testing::Rgb expected[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The first and last frame of each colour block are checked; the margin of 12 absorbs the
    // lossy encoding.
    for (int i : {0, 9, 10, 19, 20, 29}) {
        const auto& got = p.centrePixels[static_cast<std::size_t>(i)];
        const auto& want = expected[i / 10];
        EXPECT_NEAR(got.r, want.r, 12) << "frame " << i;
        EXPECT_NEAR(got.g, want.g, 12) << "frame " << i;
        EXPECT_NEAR(got.b, want.b, 12) << "frame " << i;
    }
}

TEST(VideoWriter, ReadinessFollowsTheQueueAndTimesMustIncrease) {
    const fs::path path = outputDir() / "writer_queue.mp4";
    auto s = portrait(24);
    // With room for only two queued frames, appending without waiting soon reports the writer not
    // ready.
    s.queueCapacity = 2;
    auto w = startedWriter(path, s);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isReadyForMoreData());

    // Without waiting, appending outruns the encoder and the queue fills up.
    int appended = 0;
    // The cap of 200 stops the loop if the writer never reports busy; the EXPECT_LT below then
    // fails.
    while (w->isReadyForMoreData() && appended < 200) {
        auto frame = w->framePool()->take();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(w->append(std::move(*frame), {appended, 24}));
        ++appended;
    }
    EXPECT_GE(appended, 2);
    EXPECT_LT(appended, 200) << "never reported not ready";
    ASSERT_TRUE(readyOrFailed(*w));
    EXPECT_TRUE(w->isReadyForMoreData());

    auto repeat = w->framePool()->take();
    ASSERT_TRUE(repeat);
    // A time of appended - 1 equals the last time appended and so is not greater, which fails the
    // writer for good; it stays not ready afterwards.
    EXPECT_FALSE(w->append(std::move(*repeat), {appended - 1, 24}));
    EXPECT_EQ(w->status(), VideoWriter::Status::failed);
    EXPECT_EQ(failureText(w->outcome()), "presentation times must increase");
    EXPECT_FALSE(w->isReadyForMoreData());
}

TEST(VideoWriter, RejectsWhatItCannotWrite) {
    auto refused = VideoWriter::create((outputDir() / "no such folder" / "x.mp4").string());
    ASSERT_FALSE(refused);
    const std::string error = refused.error().message;
    EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
    // The message carries both the path and the system's error text.
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // A name that FFmpeg would read as a protocol stays a plain file name.
    const fs::path dir = outputDir();
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    // Any file from an earlier run is removed first, so the check below proves this run made it.
    fs::remove(dir / "pipe:1");
    {
        auto made = VideoWriter::create("pipe:1");
        ASSERT_TRUE(made) << failureText(made);
        auto& w = *made;
        ASSERT_TRUE(w->addVideoTrack(portrait()));
        ASSERT_TRUE(w->startWriting());
        w->finishWriting();
        EXPECT_EQ(finished(*w), VideoWriter::Status::completed) << failureText(w->outcome());
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "pipe:1"));
    fs::remove(dir / "pipe:1");
    fs::current_path(cwd);

    struct Case {
        int width, height, fps;
        int64_t bitRate;
    };
    // The cases are an odd width, a zero width, a zero frame rate and a zero bit rate; each must
    // be refused when the track is added.
    for (const Case c : {Case{1081, 1920, 30, 1}, Case{0, 1920, 30, 1}, Case{1080, 1920, 0, 1},
                         Case{1080, 1920, 30, 0}}) {
        auto made = VideoWriter::create((dir / "rejected.mp4").string());
        ASSERT_TRUE(made);
        auto& w = *made;
        VideoTrackSettings s;
        s.width = c.width;
        s.height = c.height;
        s.fps = c.fps;
        s.averageBitRate = c.bitRate;
        EXPECT_FALSE(w->addVideoTrack(s)) << c.width << "x" << c.height;
        // After a refused track, outcome() is a failure, writing cannot start and no frame pool
        // exists.
        EXPECT_FALSE(w->outcome());
        EXPECT_FALSE(w->startWriting());
        EXPECT_EQ(w->framePool(), nullptr);
    }

    // A frame of another size is refused.
    auto w = startedWriter(dir / "wrong_size.mp4", portrait());
    ASSERT_TRUE(w);
    // A 64 by 64 frame cannot match the 1080 by 1920 track.
    VideoFramePool other(64, 64);
    auto small = other.take();
    ASSERT_TRUE(small);
    EXPECT_FALSE(w->append(std::move(*small), {0, 30}));
    EXPECT_EQ(w->status(), VideoWriter::Status::failed);
}

TEST(VideoWriter, ReplacesAFileOnlyOnceTheVideoIsComplete) {
    const fs::path path = outputDir() / "replaced.mp4";
    writeText(path, "the older video");
    auto w = startedWriter(path, portrait());
    ASSERT_TRUE(w);
    ASSERT_TRUE(appendFrames(*w, 12));
    // Meanwhile the older file is untouched and the new one grows under a hidden name beside.
    EXPECT_EQ(readText(path), "the older video");
    // While frames are written, exactly one hidden temporary exists beside the destination.
    EXPECT_EQ(temporariesBeside(path).size(), 1u);
    w->finishWriting();
    ASSERT_EQ(finished(*w), VideoWriter::Status::completed) << failureText(w->outcome());
    // Completion moves the temporary over the destination, so none remains.
    EXPECT_TRUE(temporariesBeside(path).empty());
    const auto p = vesklar::testing::probeVideo(path.string());
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.packets, 12);
}

TEST(VideoWriter, RefusesADestinationThatIsNotARegularFile) {
    const fs::path dir = outputDir() / "not_files";
    fs::remove_all(dir);
    // The destinations are a folder, a named pipe, a link to a regular file and a character
    // device.
    fs::create_directories(dir / "folder.mp4");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0644), 0);
    writeText(dir / "target.mp4", "someone else's video");
    fs::create_symlink(dir / "target.mp4", dir / "link.mp4");
    for (const fs::path& path :
         {dir / "folder.mp4", dir / "pipe.mp4", dir / "link.mp4", fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        // symlink_status does not follow links, so the link itself is compared before and after.
        const fs::file_type before = fs::symlink_status(path).type();
        auto made = VideoWriter::create(path.string());
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().message, "cannot replace " + path.string() + ": not a regular file");
        EXPECT_EQ(fs::symlink_status(path).type(), before);
    }
    EXPECT_EQ(readText(dir / "target.mp4"), "someone else's video");
    // Refusal comes at create, before any temporary is made beside the pipe.
    EXPECT_TRUE(temporariesBeside(dir / "pipe.mp4").empty());
}

TEST(VideoWriter, DroppedMidwayReturnsPromptlyAndFinishingEmptyTrackWorks) {
    const fs::path dir = outputDir();
    const fs::path dropped = dir / "dropped.mp4";
    writeText(dropped, "the older video");
    {
        auto w = startedWriter(dropped, portrait());
        ASSERT_TRUE(w);
        ASSERT_TRUE(appendFrames(*w, 8));
        // Destroyed while frames are queued: no hang, no crash.
        EXPECT_TRUE(endsInTime([w = std::move(w)]() mutable { w.reset(); }));
    }
    // The older file keeps its contents, because only a completed video replaces it.
    EXPECT_EQ(readText(dropped), "the older video") << "an unfinished video replaces nothing";
    EXPECT_TRUE(temporariesBeside(dropped).empty());

    auto w = startedWriter(dir / "empty.mp4", portrait());
    ASSERT_TRUE(w);
    // Finishing with no frames appended still completes.
    w->finishWriting();
    EXPECT_EQ(finished(*w), VideoWriter::Status::completed) << failureText(w->outcome());
    EXPECT_FALSE(w->isReadyForMoreData());
    // The pool still hands out frames after completion, but the writer refuses them.
    auto frame = w->framePool()->take();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(w->append(std::move(*frame), {0, 30}));
}

TEST(VideoFramePool, FreshFramesAreZeroAndMemoryIsReused) {
    VideoFramePool pool(1080, 1920);
    // The stride is at least 4320 bytes (1080 * 4) and a multiple of 64, so it is 4352 or more.
    EXPECT_EQ(pool.bytesPerRow() % 64, 0);
    EXPECT_GE(pool.bytesPerRow(), 1080 * 4);
    const uint8_t* first = nullptr;
    {
        auto f = pool.take();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->width(), 1080);
        EXPECT_EQ(f->height(), 1920);
        const std::size_t bytes = static_cast<std::size_t>(f->bytesPerRow()) * 1920;
        // Every byte of the padded buffer is checked, not just the visible pixels.
        EXPECT_EQ(std::count(f->bits(), f->bits() + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
        f->bits()[0] = 7;
        first = f->bits();
    }
    // The first frame went back to the pool at the end of its scope, so this take reuses the same
    // buffer.
    auto again = pool.take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bits(), first);
    // The 7 written earlier is still there, so reused buffers are not cleared again; only fresh
    // ones start at zero.
    EXPECT_EQ(again->bits()[0], 7);

    VideoFramePool unusable(0, 10);
    // A pool with zero width gives no frame at all.
    EXPECT_FALSE(unusable.take());
}
