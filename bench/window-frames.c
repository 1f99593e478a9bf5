// Times what a window shows after a command: the side-by-side benchmarks' eye.
//
//   window-frames WINDOW OUT_DIR -- COMMAND...
//   window-frames --settle WINDOW
//
// Reads the window's picture from the X server, runs COMMAND (typing a key, say) and reads the
// picture again and again, keeping every picture that differs from the one before with its time
// since the command started. It stops once the picture has not changed for QUIET_MS (default
// 1500) while it differs from the one before the command in more than MINIMUM_CHANGE_PERMILLE of
// its pixels (default 0), or after TIMEOUT_MS (default 20000). The last picture is the settled
// one; "drawn" is the first kept picture that equals it within a tolerance (at most TOLERANCE_PERMILLE, default 2, of
// its pixels differ by more than 24 in a colour channel): a blank or half-drawn picture does not
// count, since it is not the settled one.
//
// Prints, one item a line: "drawn MS", "first MS" (the first picture that differs from the one
// before the command in more than the tolerance), "pictures N" (distinct pictures after the
// command), "started MS" (CLOCK_MONOTONIC when the command started, to line up with a program's
// own timestamps),
// "changed PERMILLE" (of the pixels, settled against before) and "ink PERMILLE" (pixels of the
// settled picture that are not its most common colour: a blank window has none). Leaves before.ppm,
// drawn.ppm and settled.ppm in OUT_DIR. Exit status 1 when the picture never changed or the
// window went away.
//
// With KEEP_ALL=1 every kept picture is left in OUT_DIR too (picture-N-MSms.ppm).
//
// With --settle it only waits until the window's picture has not changed for QUIET_MS (exit status
// 1 when that does not happen within TIMEOUT_MS).
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    int width, height;
    uint32_t* pixels;  // 0x00RRGGBB
    double milliseconds;
} Picture;

static double nowMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

static int windowGone;
static int onXError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    windowGone = 1;
    return 0;
}

// The window's picture now, or 0 (with `pixels` NULL) when it cannot be read.
static Picture capture(Display* display, Window window)
{
    Picture picture = {0, 0, NULL, 0};
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || windowGone)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image || windowGone)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels = malloc(sizeof(uint32_t) * (size_t)picture.width * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels[y * picture.width + x] = (uint32_t)XGetPixel(image, x, y) & 0xffffff;
    XDestroyImage(image);
    return picture;
}

static int channelDistance(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int difference = abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff));
        if (difference > largest)
            largest = difference;
    }
    return largest;
}

// Pixels that differ by more than `threshold` in a channel; every pixel when the sizes differ.
static long differingPixels(const Picture* a, const Picture* b, int threshold)
{
    if (a->width != b->width || a->height != b->height)
        return (long)a->width * a->height + 1;
    long count = 0;
    for (long i = 0; i < (long)a->width * a->height; ++i)
        if (channelDistance(a->pixels[i], b->pixels[i]) > threshold)
            ++count;
    return count;
}

// Pixels that are not the most common colour (by a coarse 4-bit-per-channel histogram).
static long inkPixels(const Picture* picture)
{
    static long histogram[4096];
    memset(histogram, 0, sizeof histogram);
    const long total = (long)picture->width * picture->height;
    long most = 0;
    for (long i = 0; i < total; ++i) {
        uint32_t p = picture->pixels[i];
        int bucket = (int)(((p >> 20) & 0xf) << 8 | ((p >> 12) & 0xf) << 4 | ((p >> 4) & 0xf));
        if (++histogram[bucket] > most)
            most = histogram[bucket];
    }
    return total - most;
}

static void save(const Picture* picture, const char* directory, const char* name)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", directory, name);
    FILE* file = fopen(path, "wb");
    if (!file)
        return;
    fprintf(file, "P6\n%d %d\n255\n", picture->width, picture->height);
    for (long i = 0; i < (long)picture->width * picture->height; ++i) {
        uint32_t p = picture->pixels[i];
        unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
        fwrite(rgb, 1, 3, file);
    }
    fclose(file);
}

static long environmentNumber(const char* name, long fallback)
{
    const char* text = getenv(name);
    return text && *text ? strtol(text, NULL, 10) : fallback;
}

// Waits until the picture has stayed the same for `quiet` milliseconds.
static int settle(Display* display, Window window, double quiet, double timeout, useconds_t pause)
{
    const double start = nowMilliseconds();
    Picture last = capture(display, window);
    double lastChange = start;
    while (last.pixels && nowMilliseconds() - start < timeout) {
        usleep(pause);
        Picture picture = capture(display, window);
        if (!picture.pixels)
            break;
        if (differingPixels(&picture, &last, 0) != 0) {
            lastChange = nowMilliseconds();
            free(last.pixels);
            last = picture;
        } else {
            free(picture.pixels);
            if (nowMilliseconds() - lastChange >= quiet) {
                free(last.pixels);
                return 0;
            }
        }
    }
    free(last.pixels);
    fprintf(stderr, "window-frames: the window did not settle\n");
    return 1;
}

int main(int argc, char** argv)
{
    const int settling = argc == 3 && strcmp(argv[1], "--settle") == 0;
    if (!settling && (argc < 5 || strcmp(argv[3], "--") != 0)) {
        fprintf(stderr, "usage: window-frames WINDOW OUT_DIR -- COMMAND...\n       window-frames --settle WINDOW\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[settling ? 2 : 1], NULL, 0);
    const char* directory = argv[2];
    const double quiet = (double)environmentNumber("QUIET_MS", 1500);
    const double timeout = (double)environmentNumber("TIMEOUT_MS", 20000);
    const long tolerance = environmentNumber("TOLERANCE_PERMILLE", 2);
    // A pause in a picture still close to the one before (a button lit, say) is not the end.
    const long minimumChange = environmentNumber("MINIMUM_CHANGE_PERMILLE", 0);
    // Between reads: the browsers share the machine with this program, so it does not spin.
    const useconds_t pause = (useconds_t)environmentNumber("POLL_US", 4000);

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "window-frames: no display\n");
        return 1;
    }
    XSetErrorHandler(onXError);
    if (settling)
        return settle(display, window, quiet, timeout, pause);
    Picture before = capture(display, window);
    if (!before.pixels) {
        fprintf(stderr, "window-frames: window 0x%lx cannot be read\n", window);
        return 1;
    }

    size_t capacity = 64, count = 0;
    Picture* pictures = malloc(capacity * sizeof(Picture));
    const double start = nowMilliseconds();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    const Picture* last = &before;
    double lastChange = start;
    for (;;) {
        usleep(pause);
        Picture picture = capture(display, window);
        if (!picture.pixels)
            break;
        picture.milliseconds = nowMilliseconds() - start;
        if (differingPixels(&picture, last, 0) == 0) {
            free(picture.pixels);
            if (count > 0 && nowMilliseconds() - lastChange >= quiet &&
                differingPixels(last, &before, 24) * 1000 > minimumChange * ((long)last->width * last->height))
                break;
        } else {
            if (count == capacity)
                pictures = realloc(pictures, (capacity *= 2) * sizeof(Picture));
            pictures[count++] = picture;
            last = &pictures[count - 1];
            lastChange = nowMilliseconds();
        }
        if (nowMilliseconds() - start > timeout)
            break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (count == 0 || windowGone) {
        fprintf(stderr, "window-frames: the window %s\n", windowGone ? "went away" : "did not change");
        return 1;
    }

    const Picture* settled = &pictures[count - 1];
    const long total = (long)settled->width * settled->height;
    size_t drawn = count - 1;
    for (size_t i = 0; i < count; ++i) {
        if (differingPixels(&pictures[i], settled, 24) * 1000 <= tolerance * total) {
            drawn = i;
            break;
        }
    }
    size_t first = drawn;
    for (size_t i = 0; i < drawn; ++i) {
        if (differingPixels(&pictures[i], &before, 24) * 1000 > tolerance * total) {
            first = i;
            break;
        }
    }
    printf("drawn %.0f\n", pictures[drawn].milliseconds);
    printf("first %.0f\n", pictures[first].milliseconds);
    printf("pictures %zu\n", count);
    printf("started %.0f\n", start);
    printf("changed %ld\n", differingPixels(settled, &before, 24) * 1000 / total);
    printf("ink %ld\n", inkPixels(settled) * 1000 / total);
    if (environmentNumber("KEEP_ALL", 0)) {
        for (size_t i = 0; i < count; ++i) {
            char name[64];
            snprintf(name, sizeof name, "picture-%03zu-%05.0fms.ppm", i, pictures[i].milliseconds);
            save(&pictures[i], directory, name);
        }
    }
    save(&before, directory, "before.ppm");
    save(&pictures[drawn], directory, "drawn.ppm");
    save(settled, directory, "settled.ppm");
    XCloseDisplay(display);
    return 0;
}
