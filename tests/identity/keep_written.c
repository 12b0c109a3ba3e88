/* Preloaded into a test program by tests/identity/identity.py. Below $KEEP_ROOT the
 * temporary names of mkdtemp and mkstemp are numbered in order (not drawn at random), and a
 * file removed there is first linked to the same place below $KEEP_MIRROR: what a run wrote and
 * took away again can be read afterwards, while the program sees its removals happen. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int counter;

static int under_root(const char* path) {
    const char* root = getenv("KEEP_ROOT");
    return root && strncmp(path, root, strlen(root)) == 0 && path[strlen(root)] == '/';
}

static int full_path(int dirfd, const char* name, char* full, size_t size) {
    if (!name)
        return 0;
    if (name[0] == '/') {
        snprintf(full, size, "%s", name);
    } else if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return 0;
        snprintf(full, size, "%s/%s", cwd, name);
    } else {
        char link[64], dir[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        ssize_t n = readlink(link, dir, sizeof dir - 1);
        if (n <= 0)
            return 0;
        dir[n] = 0;
        snprintf(full, size, "%s/%s", dir, name);
    }
    return 1;
}

static void make_parents(char* path) {
    for (char* p = path + 1; *p; ++p)
        if (*p == '/') {
            *p = 0;
            mkdir(path, 0700);
            *p = '/';
        }
}

static void keep(int dirfd, const char* name) {
    const char* mirror = getenv("KEEP_MIRROR");
    char full[PATH_MAX * 2], dest[PATH_MAX * 3];
    struct stat st;
    if (!mirror || !full_path(dirfd, name, full, sizeof full) || !under_root(full) ||
        lstat(full, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const int saved = errno;
    snprintf(dest, sizeof dest, "%s%s", mirror, full + strlen(getenv("KEEP_ROOT")));
    make_parents(dest);
    unlink(dest); /* outside the root: removed as asked */
    if (link(full, dest) != 0) {
        int in = open(full, O_RDONLY), out = open(dest, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char buf[65536];
        ssize_t n;
        while (in >= 0 && out >= 0 && (n = read(in, buf, sizeof buf)) > 0)
            if (write(out, buf, (size_t)n) != n)
                break;
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
    }
    errno = saved;
}

/* The six X of a template below the root, numbered: 0 made it (fd or folder in *made), -1
 * failed, -2 not ours. */
static int numbered(char* tmpl, int suffix, int flags, int folder) {
    size_t n = strlen(tmpl);
    if (!under_root(tmpl) || n < (size_t)suffix + 6)
        return -2;
    char* x = tmpl + n - suffix - 6;
    if (strncmp(x, "XXXXXX", 6) != 0)
        return -2;
    for (int tries = 0; tries < 1000000; ++tries) {
        char number[16];
        snprintf(number, sizeof number, "%06d", counter++ % 1000000);
        memcpy(x, number, 6);
        int fd = folder ? mkdir(tmpl, 0700)
                        : open(tmpl, O_RDWR | O_CREAT | O_EXCL | (flags & ~O_ACCMODE), 0600);
        if (fd >= 0)
            return fd;
        memcpy(x, "XXXXXX", 6);
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

/* The C library's own function of this name. */
#define REAL(name)                                                                                 \
    static __typeof__(&name) real_##name;                                                          \
    if (!real_##name)                                                                              \
    real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

char* mkdtemp(char* t) {
    REAL(mkdtemp);
    int r = numbered(t, 0, 0, 1);
    return r == -2 ? real_mkdtemp(t) : r == 0 ? t : NULL;
}
int mkstemp(char* t) {
    REAL(mkstemp);
    int r = numbered(t, 0, 0, 0);
    return r == -2 ? real_mkstemp(t) : r;
}
int mkostemp(char* t, int f) {
    REAL(mkostemp);
    int r = numbered(t, 0, f, 0);
    return r == -2 ? real_mkostemp(t, f) : r;
}
int mkstemps(char* t, int s) {
    REAL(mkstemps);
    int r = numbered(t, s, 0, 0);
    return r == -2 ? real_mkstemps(t, s) : r;
}
int mkostemps(char* t, int s, int f) {
    REAL(mkostemps);
    int r = numbered(t, s, f, 0);
    return r == -2 ? real_mkostemps(t, s, f) : r;
}
/* The names a program built with _FILE_OFFSET_BITS=64 calls them by. */
int mkstemp64(char* t) {
    REAL(mkstemp64);
    int r = numbered(t, 0, 0, 0);
    return r == -2 ? real_mkstemp64(t) : r;
}
int mkostemp64(char* t, int f) {
    REAL(mkostemp64);
    int r = numbered(t, 0, f, 0);
    return r == -2 ? real_mkostemp64(t, f) : r;
}
int mkstemps64(char* t, int s) {
    REAL(mkstemps64);
    int r = numbered(t, s, 0, 0);
    return r == -2 ? real_mkstemps64(t, s) : r;
}
int mkostemps64(char* t, int s, int f) {
    REAL(mkostemps64);
    int r = numbered(t, s, f, 0);
    return r == -2 ? real_mkostemps64(t, s, f) : r;
}
int unlink(const char* p) {
    REAL(unlink);
    keep(AT_FDCWD, p);
    return real_unlink(p);
}
int remove(const char* p) {
    REAL(remove);
    keep(AT_FDCWD, p);
    return real_remove(p);
}
int unlinkat(int d, const char* p, int f) {
    REAL(unlinkat);
    if (!(f & AT_REMOVEDIR))
        keep(d, p);
    return real_unlinkat(d, p, f);
}
