// Replays inputs through a harness without fuzzing: every file named on the
// command line, and every file below every folder named there, once each, in
// name order. Built with the regular compiler and the sanitizers, so that
// ./test.sh keeps every corpus and regression input passing. An input that
// runs longer than the time limit (PELLUCAST_REPLAY_TIMEOUT seconds, default
// 25) fails the replay like a crash, so a hang stays fixed too.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

char g_current[4096];

void onAlarm(int)
{
    const char head[] = "replay: time limit exceeded by ";
    ssize_t ignored = ::write(2, head, sizeof head - 1);
    ignored = ::write(2, g_current, std::strlen(g_current));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    ::_exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            QStringList found;
            QDirIterator it(arg, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            found.sort();
            files << found;
        } else if (QFileInfo(arg).isFile()) {
            files << arg;
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    const char *limitText = std::getenv("PELLUCAST_REPLAY_TIMEOUT");
    const unsigned limit = limitText ? unsigned(std::atoi(limitText)) : 25u;
    std::signal(SIGALRM, onAlarm);
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = f.readAll();
        std::snprintf(g_current, sizeof g_current, "%s", qPrintable(path));
        std::printf("replay: %s (%d bytes)\n", g_current, int(bytes.size()));
        std::fflush(stdout);
        ::alarm(limit);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        ::alarm(0);
    }
    std::printf("replay: %d inputs\n", int(files.size()));
    return 0;
}
