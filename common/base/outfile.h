#ifndef TALLY_OUTFILE_H
#define TALLY_OUTFILE_H

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Whole outputs: a named regular file is written to a temporary file beside it (".name.XXXXXX",
// so a glob of the outputs never picks it up) that replaces the name only when the run ends by its
// own exit and everything was written. A signal, a crash or a write error removes it and leaves
// the previous file as it was. Devices, FIFOs and files with several hard links are written in
// place; a symbolic link is followed, so its target is replaced and the link stays. Header-only,
// so that wavemaker, which links nothing of the library, follows the same rule.

namespace outfile_detail {

constexpr int kSlots = 4;
constexpr size_t kPathSize = PATH_MAX + 16;
constexpr char kTempTail[] = ".XXXXXX";
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ,
                            SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct Slot {
    volatile sig_atomic_t live;
    FILE *fp;
    char temp[kPathSize];
    char target[kPathSize];
};

inline Slot slots[kSlots];
inline struct sigaction previous[kSignalCount];
inline bool installed = false;

inline bool is_fault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

inline void remove_all()
{
    for (Slot &s : slots)
        if (s.live) {
            unlink(s.temp);
            s.live = 0;
        }
}

// Only what is safe in a handler: the temporary files go, and the signal is raised again so that
// the exit status says it. A stop asked for ends the run by the default action, whatever a
// runtime linked in had set; a fault goes back to the action it had (a sanitizer's report).
inline void on_signal(int sig, siginfo_t *info, void *)
{
    int saved = errno;
    remove_all();
    for (int i = 0; i < kSignalCount; i++)
        if (kSignals[i] == sig) {
            if (is_fault(sig) || sig == SIGABRT) {
                sigaction(sig, &previous[i], nullptr);
            } else {
                struct sigaction dfl;
                std::memset(&dfl, 0, sizeof dfl);
                dfl.sa_handler = SIG_DFL;
                sigemptyset(&dfl.sa_mask);
                sigaction(sig, &dfl, nullptr);
            }
        }
    // A fault the processor raised comes again when the handler returns, now to the old action.
    if (!is_fault(sig) || info == nullptr || info->si_code <= 0)
        raise(sig);
    errno = saved;
}

// The run ends by its own exit: what was written completely takes the name.
inline void publish_at_exit()
{
    for (Slot &s : slots)
        if (s.live) {
            bool whole = std::fflush(s.fp) == 0 && !std::ferror(s.fp);
            if (!whole || std::rename(s.temp, s.target) != 0)
                unlink(s.temp);
            s.live = 0;
        }
}

// A signal that was ignored when the run began (nohup, a pipeline's choice) stays ignored.
inline void install()
{
    if (installed)
        return;
    installed = true;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_sigaction = on_signal;
    act.sa_flags = SA_SIGINFO;
    sigemptyset(&act.sa_mask);
    for (int i = 0; i < kSignalCount; i++) {
        sigaction(kSignals[i], nullptr, &previous[i]);
        if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN)
            continue;
        sigaction(kSignals[i], &act, nullptr);
    }
    std::atexit(publish_at_exit);
}

inline void block_signals(sigset_t *old)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        if (!is_fault(sig))
            sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, old);
}

// The name the data goes to: the file a symbolic link points at, or the name itself when it is
// new. False when the name is to be written in place.
inline bool resolve_target(const char *path, char *target)
{
    struct stat st;
    if (stat(path, &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            return false;
        char resolved[PATH_MAX];
        if (!realpath(path, resolved) || std::strlen(resolved) + 1 > kPathSize)
            return false;
        std::strcpy(target, resolved);
        return true;
    }
    // A link that points at nothing yet is left to fopen, which creates its target.
    struct stat ls;
    if (errno != ENOENT || lstat(path, &ls) == 0 || std::strlen(path) + 1 > kPathSize)
        return false;
    std::strcpy(target, path);
    return true;
}

// The temporary name: the target's folder, a dot, the target's name and the tail mkstemp fills.
inline bool temp_name(const char *target, char *temp)
{
    const char *slash = std::strrchr(target, '/');
    size_t folder = slash ? static_cast<size_t>(slash - target) + 1 : 0;
    if (std::strlen(target) + 1 + sizeof kTempTail > kPathSize)
        return false;
    std::memcpy(temp, target, folder);
    temp[folder] = '.';
    std::strcpy(temp + folder + 1, target + folder);
    std::strcat(temp, kTempTail);
    return true;
}

// The new file takes the old one's owner (where the process may set it) and permission bits, or
// what fopen would give a new name.
inline void set_mode(int fd, const char *target)
{
    struct stat st;
    if (stat(target, &st) == 0) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
}

inline Slot *slot_of(FILE *fp)
{
    for (Slot &s : slots)
        if (s.live && s.fp == fp)
            return &s;
    return nullptr;
}

}  // namespace outfile_detail

// Whether the library opens its outputs with outfile_open: on only while the tools' frame creates
// its output, so that a program of its own that closes the stream of file_open_write with fclose
// keeps fopen's way.
inline bool outfile_wanted = false;

// Opens path for writing with mode ("w" or "wb"), as fopen does: a named regular file (existing or
// new) through a temporary file beside it, anything else in place. A folder where no temporary
// file can be made is left to fopen too, so its message and status are as before. Returns null
// where fopen would fail.
inline FILE *outfile_open(const char *path, const char *mode)
{
    using namespace outfile_detail;
    Slot *slot = nullptr;
    for (Slot &s : slots)
        if (!s.live && !slot)
            slot = &s;
    if (!slot || !resolve_target(path, slot->target) || !temp_name(slot->target, slot->temp))
        return std::fopen(path, mode);
    install();
    // A signal between the making and the recording would leave the temporary file behind.
    sigset_t old;
    block_signals(&old);
    int fd = mkstemp(slot->temp);
    if (fd >= 0)
        slot->live = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0)
        return std::fopen(path, mode);
    set_mode(fd, slot->target);
    slot->fp = fdopen(fd, mode);
    if (!slot->fp) {
        close(fd);
        unlink(slot->temp);
        slot->live = 0;
        return std::fopen(path, mode);
    }
    return slot->fp;
}

// Closes fp, an output of outfile_open: the temporary file takes the name when every write
// succeeded (failed: a write error the caller saw) and the close did, else it is removed and the
// name keeps what it had. Returns 0, or EOF on any failure, as fclose does.
inline int outfile_close(FILE *fp, bool failed)
{
    using namespace outfile_detail;
    Slot *s = slot_of(fp);
    int closed = std::fclose(fp);
    if (!s)
        return closed != 0 || failed ? EOF : 0;
    s->fp = nullptr;
    bool whole = closed == 0 && !failed && std::rename(s->temp, s->target) == 0;
    if (!whole)
        unlink(s->temp);
    s->live = 0;
    return whole ? 0 : EOF;
}

#endif
