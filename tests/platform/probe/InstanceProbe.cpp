// A second program for the single-instance tests: each run is one more instance, started by the
// test and told when to end by the closing of its standard input.
//   InstanceProbe slot FOLDER [unnumbered]  takes a slot, prints "number N slot S"
//   InstanceProbe single FOLDER             prints "first" and then "raised" for each raise
//                                           request, or "ended" and exits with 3
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileInfo.h"
#include "platform/SingleInstance.h"

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

gboolean OnInput(gint fd, GIOCondition, gpointer loop)
{
    char buffer[64];
    if (read(fd, buffer, sizeof buffer) > 0)
        return G_SOURCE_CONTINUE;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void RunUntilInputCloses()
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const wxString folder = PathFromBytes(argv[2]);
    if (std::strcmp(argv[1], "slot") == 0) {
        const CInstanceSlot slot(folder, !(argc > 3 && std::strcmp(argv[3], "unnumbered") == 0));
        std::printf("number %d slot %d\n", slot.GetInstanceNumber(), slot.GetSlot());
        std::fflush(stdout);
        RunUntilInputCloses();
        return 0;
    }
    if (std::strcmp(argv[1], "single") == 0) {
        CSingleInstance single(folder);
        if (!single.Claim([] { Say("raised"); })) {
            Say("ended");
            return 3;
        }
        Say(single.IsListening() ? "first" : "first, not listening");
        RunUntilInputCloses();
        return 0;
    }
    return 2;
}
