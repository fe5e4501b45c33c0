/* The floor under one run of varnook-text over an image: a plain C program that makes the system
 * calls a command makes on the files and nothing else. It reads a field list whole when one is
 * named (-l), as import does; looks for a journal beside the image; opens the image, checks it is
 * a regular file and takes a shared lock; reads each field through a descriptor of its own (open,
 * fstat, one pread, close); opens the image for writing, as an import checks it can (-w); reads
 * the whole image again with its CRC32 (zlib's), as export records it (-c); and writes as many
 * bytes to standard output as the command writes.
 *
 * Usage: command_floor [-c] [-w] [-l LIST] IMAGE OUTPUT_BYTES OFFSET:COUNT...
 * Exits with 1, saying what failed, when a call fails. */

#include <fcntl.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

static int fail(const char *what, const char *path) {
    fprintf(stderr, "command_floor: %s %s failed\n", what, path);
    return 1;
}

/* The journal a half-done write would have left beside the image: ".NAME.varnook-journal". */
static void journal_path(const char *image, char *path, size_t size) {
    const char *slash = strrchr(image, '/');
    const int folder = slash ? (int)(slash - image + 1) : 0;
    snprintf(path, size, "%.*s.%s.varnook-journal", folder, image, image + folder);
}

static int read_field(const char *image, const char *field) {
    char *end = NULL;
    const long long offset = strtoll(field, &end, 10);
    const size_t count = end && *end == ':' ? strtoul(end + 1, NULL, 10) : 0;
    unsigned char bytes[256];
    if (count == 0 || count > sizeof bytes)
        return fail("the field", field);
    const int fd = open(image, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || pread(fd, bytes, count, offset) != (ssize_t)count)
        return fail("reading a field of", image);
    close(fd);
    return 0;
}

static int read_whole(const char *path, int with_crc32) {
    static unsigned char chunk[64 * 1024];
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail("opening", path);
    unsigned long crc = crc32(0, NULL, 0);
    off_t size = 0;
    ssize_t got;
    while ((got = pread(fd, chunk, sizeof chunk, size)) > 0) {
        if (with_crc32)
            crc = crc32(crc, chunk, (uInt)got);
        size += got;
    }
    close(fd);
    if (got < 0)
        return fail("reading", path);
    /* The CRC32 goes where the command's output would show it, so no compiler drops its work. */
    return crc == 1 && size == 0;
}

static int write_output(size_t bytes) {
    static char text[64 * 1024];
    memset(text, '"', sizeof text);
    while (bytes > 0) {
        const size_t part = bytes < sizeof text ? bytes : sizeof text;
        const ssize_t written = write(STDOUT_FILENO, text, part);
        if (written <= 0)
            return fail("writing to", "standard output");
        bytes -= (size_t)written;
    }
    return 0;
}

static int usage(void) {
    fprintf(stderr, "usage: command_floor [-c] [-w] [-l LIST] IMAGE OUTPUT_BYTES OFFSET:COUNT...\n");
    return 2;
}

int main(int argc, char *argv[]) {
    int with_crc32 = 0;
    int for_writing = 0;
    const char *list = NULL;
    for (int option; (option = getopt(argc, argv, "cwl:")) != -1;) {
        if (option == 'c')
            with_crc32 = 1;
        else if (option == 'w')
            for_writing = 1;
        else if (option == 'l')
            list = optarg;
        else
            return usage();
    }
    if (argc - optind < 3)
        return usage();
    const char *image = argv[optind];
    if (list && read_whole(list, 0) != 0)
        return 1;
    char journal[4096];
    journal_path(image, journal, sizeof journal);
    struct stat status;
    if (lstat(journal, &status) == 0)
        return fail("finding no journal:", journal);

    const int fd = open(image, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        flock(fd, LOCK_SH | LOCK_NB) != 0)
        return fail("opening and locking", image);
    for (int i = optind + 2; i < argc; ++i) {
        if (read_field(image, argv[i]) != 0)
            return 1;
    }
    close(fd);
    if (for_writing) {
        const int writable = open(image, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (writable < 0 || fstat(writable, &status) != 0)
            return fail("opening for writing", image);
        close(writable);
    }
    if (with_crc32 && read_whole(image, 1) != 0)
        return 1;
    return write_output(strtoul(argv[optind + 1], NULL, 10));
}
