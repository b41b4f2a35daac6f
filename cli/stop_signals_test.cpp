// The program stopped by a signal while an output is being written: the
// output's temporary file is removed, outputs already finished stay.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

void WritePicture(const fs::path& path, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 301);
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3));
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs torquel with TORQUEL_TEST_HOLD_OUTPUT=hold, sends `signal` once it
// holds that output, and returns how it ended (the wait status).
int StopWhileWriting(const std::vector<std::string>& args, const std::string& hold, int signal) {
    std::vector<std::string> environment{"TORQUEL_TEST_HOLD_OUTPUT=" + hold};
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    std::vector<char*> envp, argv{const_cast<char*>(TORQUEL_PROGRAM)};
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    int errPipe[2];
    if (pipe(errPipe) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TORQUEL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    if (spawned != 0) return -1;

    // Its standard error up to the line that says it holds the output.
    std::string err;
    char c = 0;
    while (err.find("torquel: holding '") == std::string::npos || err.back() != '\n') {
        if (read(errPipe[0], &c, 1) != 1) break;
        err += c;
    }
    close(errPipe[0]);
    EXPECT_NE(err.find("torquel: holding '"), std::string::npos) << err;
    kill(pid, err.find("holding") != std::string::npos ? signal : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(StopSignals, LeaveNoTemporaryFileAndKeepFinishedOutputs) {
    const fs::path dir = fs::temp_directory_path() / "torquel-stop-signals";
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    for (const char* name : {"a.png", "b.png", "c.png"}) WritePicture(dir / "in" / name, 120, 90);
    const std::string in = (dir / "in").string(), out = (dir / "out").string();

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string hold;
        int signal;
        std::vector<std::string> left;  // in the output folder
    } cases[] = {
        {"single, Ctrl-C", {"render", in + "/a.png", out + "/one.png"}, "one.png", SIGINT, {}},
        {"single, SIGTERM", {"render", in + "/a.png", out + "/one.png"}, "one.png", SIGTERM, {}},
        // The batch holds b while c renders: a is finished, c never written.
        {"batch, Ctrl-C", {"render", in, "-o", out}, "b.png", SIGINT, {"a.png"}},
        {"batch, SIGTERM", {"render", in, "-o", out}, "b.png", SIGTERM, {"a.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(out);
        fs::create_directories(out);
        const int status = StopWhileWriting(c.args, c.hold, c.signal);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        EXPECT_EQ(Listing(out), c.left);
        for (const std::string& name : c.left) {
            int w = 0, h = 0, n = 0;
            EXPECT_TRUE(stbi_info((out + "/" + name).c_str(), &w, &h, &n) && w == 120) << name;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
