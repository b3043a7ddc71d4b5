/*
 * Gives the X server's first screen a new mode with computed timings, keeping its size and place.
 * The steps depend on each other: the present size is read first, the mode is created, offered to
 * the output, and only then set. The work area is written only if the server took the mode, and
 * that same status decides the returned text.
 */
#include "session/ScreenRate.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace corandel::session
{
namespace
{
// A mode of width x height whose timings give `hz`: blanking as in the
// usual 1080p timings, the pixel clock set to match.
XRRModeInfo timedMode (unsigned width, unsigned height, int hz, std::string& name)
{
    XRRModeInfo mode {};
    name = std::to_string (width) + "x" + std::to_string (height) + "_" + std::to_string (hz);
    // Borrows the caller's string, which must stay alive and unchanged until the mode has been
    // created.
    mode.name = name.data();
    mode.nameLength = (unsigned) name.size();
    mode.width = width;
    mode.height = height;
    mode.hSyncStart = width + 88;
    mode.hSyncEnd = width + 132;
    mode.hTotal = width + 280;
    mode.vSyncStart = height + 4;
    mode.vSyncEnd = height + 9;
    mode.vTotal = height + 45;
    // The rate is the pixel clock divided by the total size, so the clock is their product: 1920 x
    // 1080 at 60 Hz gives 2200 x 1125 x 60 = 148,500,000.
    mode.dotClock = (unsigned long) mode.hTotal * mode.vTotal * (unsigned long) hz;
    return mode;
}
} // namespace

std::string actLikeADesktop (int hz)
{
    // Declared before the other X resources, so that the connection closes after they are freed.
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return "no X display";
    const Window root = DefaultRootWindow (display.get());
    std::unique_ptr<XRRScreenResources, void (*) (XRRScreenResources*)> screen (
        XRRGetScreenResources (display.get(), root), XRRFreeScreenResources);
    if (screen == nullptr || screen->ncrtc < 1 || screen->noutput < 1)
        return "the X server has no RandR screen to set";
    std::unique_ptr<XRRCrtcInfo, void (*) (XRRCrtcInfo*)> crtc (
        XRRGetCrtcInfo (display.get(), screen.get(), screen->crtcs[0]), XRRFreeCrtcInfo);
    // A size of zero means the screen is switched off, which leaves no size to copy.
    if (crtc == nullptr || crtc->width == 0 || crtc->height == 0)
        return "the X server's first screen shows nothing";

    std::string name;
    auto mode = timedMode (crtc->width, crtc->height, hz, name);
    const RRMode id = XRRCreateMode (display.get(), root, &mode);
    XRRAddOutputMode (display.get(), screen->outputs[0], id);
    const Status set = XRRSetCrtcConfig (display.get(), screen.get(), screen->crtcs[0], CurrentTime, crtc->x, crtc->y,
                                         id, crtc->rotation, screen->outputs, 1);
    if (set == RRSetConfigSuccess)
    {
        // Xlib takes 32-bit property items as an array of long, even where a long has 64 bits; an
        // int array would be misread.
        const long workArea[4] = { crtc->x, crtc->y, (long) crtc->width, (long) crtc->height };
        XChangeProperty (display.get(), root, XInternAtom (display.get(), "_NET_WORKAREA", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (workArea), 4);
    }
    // Waits until the server has handled all requests, before the connection closes on return.
    XSync (display.get(), False);
    return set == RRSetConfigSuccess ? std::string() : "the X server refused the " + name + " mode";
}

} // namespace corandel::session
