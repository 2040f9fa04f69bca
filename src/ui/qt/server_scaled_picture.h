#pragma once

#include <xcb/render.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace quenby {

// A picture shown in an X window of its own and scaled there by the X
// server: each changed frame goes once into a pixmap on the server, and the
// server's RENDER extension scales it into the window by a whole factor with
// the nearest filter, so every source pixel becomes a factor × factor block
// of itself, as scaleWhole makes it.
class ServerScaledPicture {
public:
    // None where the server lacks RENDER 0.6 (transforms and filters), has
    // no 24-bit RGB format for our pixels, or refuses any set-up request.
    static std::unique_ptr<ServerScaledPicture> open(xcb_connection_t* connection,
                                                     xcb_window_t window, int width, int height);
    ~ServerScaledPicture();
    ServerScaledPicture(const ServerScaledPicture&) = delete;
    ServerScaledPicture& operator=(const ServerScaledPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Sends rows first to last of a frame of width × height opaque
    // 0x00RRGGBB pixels, stride pixels from row to row, to the server's
    // pixmap; rows outside the frame are left out.
    void upload(const std::uint32_t* pixels, int stride, int first, int last);
    // Scales the pixmap into the window's top-left width·scale ×
    // height·scale pixels; nothing for a scale below 1.
    void show(int scale);
    // Moves and sizes the window: x, y (in its parent), width, height.
    void place(const std::uint32_t (&geometry)[4]);

private:
    ServerScaledPicture(xcb_connection_t* connection, xcb_window_t window, int width, int height);
    bool create(xcb_render_pictformat_t windowFormat, xcb_render_pictformat_t frameFormat);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    int width_;
    int height_;
    xcb_pixmap_t pixmap_ = XCB_NONE;
    xcb_gcontext_t gc_ = XCB_NONE;
    xcb_render_picture_t source_ = XCB_NONE;
    xcb_render_picture_t target_ = XCB_NONE;
    int transformScale_ = 0;
};

}  // namespace quenby
