/*
 * Keeps a frame in a server-side pixmap and has the X server scale it into a window. open checks
 * what the server can do, finds the picture formats and creates the pixmap, its graphics context
 * and a RENDER picture each for pixmap and window. After that upload queues changed rows into the
 * pixmap, and show composites the pixmap onto the window and flushes both. Set-up requests are
 * checked one by one, while those for each frame are sent without waiting for an answer.
 */
#include "ui/qt/server_scaled_picture.h"

#include <algorithm>
#include <cstdlib>

namespace quenby {
namespace {

// xcb hands out replies allocated with malloc and leaves freeing to the caller, so they need free
// rather than delete.
template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

// Waits until the server has dealt with the request, so it costs a round trip and belongs in
// set-up only. The cookie must come from a _checked request; for others the error would go to the
// event queue. Freeing a null error does nothing.
bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
}

// Transforms, filters and the nearest filter came with RENDER 0.6.
bool hasScalingRender(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_render_id);
    if (!extension || !extension->present) return false;
    ReplyPtr<xcb_render_query_version_reply_t> version(xcb_render_query_version_reply(
        connection, xcb_render_query_version(connection, 0, 11), nullptr));
    // The reply is null when the query failed. Any major version above 0 passes whatever its minor
    // number, so 1.0 is accepted and 0.5 is not.
    return version && (version->major_version > 0 || version->minor_version >= 6);
}

// Our pixels are 32-bit words 0x00RRGGBB in memory order; the server reads
// them as they are when it takes 24-bit pixmaps at 32 bits per pixel with
// the low byte first.
bool takesOurPixels(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        // The first entry of depth 24 decides; a server that lists none falls through to false.
        if (it.data->depth == 24) return it.data->bits_per_pixel == 32;
    }
    return false;
}

struct Formats {
    xcb_render_pictformat_t window = XCB_NONE;
    xcb_render_pictformat_t frame = XCB_NONE;
};

// A format that is not found stays XCB_NONE, as do both when the query fails; open gives up in
// either case.
Formats findFormats(xcb_connection_t* connection, xcb_visualid_t visual) {
    Formats found;
    ReplyPtr<xcb_render_query_pict_formats_reply_t> reply(xcb_render_query_pict_formats_reply(
        connection, xcb_render_query_pict_formats(connection), nullptr));
    if (!reply) return found;
    for (auto format = xcb_render_query_pict_formats_formats_iterator(reply.get()); format.rem;
         xcb_render_pictforminfo_next(&format)) {
        const xcb_render_pictforminfo_t& info = *format.data;
        const xcb_render_directformat_t& d = info.direct;
        // Matches the word 0x00RRGGBB: red begins at bit 16, green at bit 8, blue at bit 0, each 8
        // bits wide. The zero alpha mask means the top byte is ignored, so pixels with 0 there
        // still count as opaque. If several formats match, the last one is kept.
        if (info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 24 && d.red_shift == 16 &&
            d.red_mask == 0xFF && d.green_shift == 8 && d.green_mask == 0xFF && d.blue_shift == 0 &&
            d.blue_mask == 0xFF && d.alpha_mask == 0) {
            found.frame = info.id;
        }
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(reply.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto it = xcb_render_pictdepth_visuals_iterator(depth.data); it.rem;
                 xcb_render_pictvisual_next(&it)) {
                // A picture on a window must use the format of that window's visual, or the server
                // refuses to create it.
                if (it.data->visual == visual) found.window = it.data->format;
            }
        }
    }
    return found;
}

xcb_render_fixed_t fixed(double value) {
    return xcb_render_fixed_t(value * 65536.0 + 0.5);
}

}  // namespace

std::unique_ptr<ServerScaledPicture> ServerScaledPicture::open(xcb_connection_t* connection,
                                                               xcb_window_t window, int width,
                                                               int height) {
    // The local tests come first, so the queries, which wait for the server, run only on a working
    // connection with usable arguments.
    if (!connection || xcb_connection_has_error(connection) || window == XCB_NONE || width <= 0 ||
        height <= 0 || !hasScalingRender(connection) || !takesOurPixels(connection)) {
        return nullptr;
    }
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) return nullptr;
    Formats formats = findFormats(connection, attributes->visual);
    if (formats.window == XCB_NONE || formats.frame == XCB_NONE) return nullptr;
    std::unique_ptr<ServerScaledPicture> picture(
        new ServerScaledPicture(connection, window, width, height));
    // On failure the unique_ptr destroys the half-built object, and its destructor frees whatever
    // create had already made.
    if (!picture->create(formats.window, formats.frame)) return nullptr;
    return picture;
}

ServerScaledPicture::ServerScaledPicture(xcb_connection_t* connection, xcb_window_t window,
                                         int width, int height)
    : connection_(connection), window_(window), width_(width), height_(height) {}

// Each id is stored before its request and set back to XCB_NONE when the server refuses it. The
// destructor relies on this to free only resources that exist. The order matters too: the context
// and the source picture both need the pixmap.
bool ServerScaledPicture::create(xcb_render_pictformat_t windowFormat,
                                 xcb_render_pictformat_t frameFormat) {
    xcb_connection_t* c = connection_;
    pixmap_ = xcb_generate_id(c);
    if (!succeeded(c, xcb_create_pixmap_checked(c, 24, pixmap_, window_, std::uint16_t(width_),
                                                std::uint16_t(height_)))) {
        pixmap_ = XCB_NONE;
        return false;
    }
    // Made from the pixmap so that it has depth 24, as the image requests in upload require.
    gc_ = xcb_generate_id(c);
    if (!succeeded(c, xcb_create_gc_checked(c, gc_, pixmap_, 0, nullptr))) {
        gc_ = XCB_NONE;
        return false;
    }
    source_ = xcb_generate_id(c);
    if (!succeeded(
            c, xcb_render_create_picture_checked(c, source_, pixmap_, frameFormat, 0, nullptr))) {
        source_ = XCB_NONE;
        return false;
    }
    target_ = xcb_generate_id(c);
    if (!succeeded(
            c, xcb_render_create_picture_checked(c, target_, window_, windowFormat, 0, nullptr))) {
        target_ = XCB_NONE;
        return false;
    }
    static constexpr char kNearest[] = "nearest";
    // The protocol wants the name's length without its terminating zero, hence sizeof minus 1,
    // which is 7.
    if (!succeeded(c, xcb_render_set_picture_filter_checked(c, source_, sizeof kNearest - 1,
                                                            kNearest, 0, nullptr))) {
        return false;
    }
    // Black until the first frame comes.
    xcb_render_color_t black{0, 0, 0, 0xFFFF};
    xcb_rectangle_t all{0, 0, std::uint16_t(width_), std::uint16_t(height_)};
    // This fills the pixmap, not the window; the black appears there with the first show.
    return succeeded(
        c, xcb_render_fill_rectangles_checked(c, XCB_RENDER_PICT_OP_SRC, source_, black, 1, &all));
}

// The window and the connection are not freed, as this class did not create them. The connection
// must still be open here, and the flush sends the queued requests off.
ServerScaledPicture::~ServerScaledPicture() {
    if (target_ != XCB_NONE) xcb_render_free_picture(connection_, target_);
    if (source_ != XCB_NONE) xcb_render_free_picture(connection_, source_);
    if (gc_ != XCB_NONE) xcb_free_gc(connection_, gc_);
    if (pixmap_ != XCB_NONE) xcb_free_pixmap(connection_, pixmap_);
    xcb_flush(connection_);
}

// pixels points to row 0 of the frame, not to row first. The requests are only queued here; show
// flushes them.
void ServerScaledPicture::upload(const std::uint32_t* pixels, int stride, int first, int last) {
    // As many rows in one request as the server takes (the request's header
    // is 6 words).
    std::uint32_t longest = xcb_get_maximum_request_length(connection_);
    // The limit counts 4-byte words, and one pixel is one word. With a limit of 65535 and a width
    // of 640, (65535 - 6) / 640 gives 102 rows. The minimum of 1 keeps the loop moving.
    int rowsPerRequest = std::max(1, int((longest - 6) / std::uint32_t(width_)));
    // last is inclusive, so the loop's bound is one past it. An empty range, with first above
    // last, sends nothing.
    int end = std::min(last + 1, height_);
    for (int y = std::max(first, 0); y < end;) {
        int rows = std::min(rowsPerRequest, end - y);
        // A request carries its rows packed without gaps. When the stride differs from the width,
        // the rows are not adjacent in memory and must go one by one.
        if (stride != width_) rows = 1;
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, std::uint16_t(width_),
                      std::uint16_t(rows), 0, std::int16_t(y), 0, 24,
                      std::uint32_t(width_) * std::uint32_t(rows) * 4,
                      reinterpret_cast<const std::uint8_t*>(pixels + std::ptrdiff_t(y) * stride));
        y += rows;
    }
}

void ServerScaledPicture::show(int scale) {
    if (scale < 1) return;
    // The server keeps the transform with the picture, so it is sent only when the scale changes.
    // transformScale_ starts at 0, which no valid scale equals, so the first show always sends it.
    if (scale != transformScale_) {
        // The transform maps the window's pixels back to the frame's: one
        // frame pixel for every scale window pixels in each direction.
        xcb_render_fixed_t step = fixed(1.0 / scale), one = fixed(1.0);
        // At scale 2 the step is 32768, one half. Window pixels 4 and 5 have their centres at 4.5
        // and 5.5, which map to 2.25 and 2.75, so both take frame pixel 2.
        xcb_render_transform_t transform{step, 0, 0, 0, step, 0, 0, 0, one};
        xcb_render_set_picture_transform(connection_, source_, transform);
        transformScale_ = scale;
    }
    // The source operator replaces the window's pixels without blending. The size is in window
    // pixels: a 640 × 442 frame at scale 2 covers 1280 × 884.
    xcb_render_composite(connection_, XCB_RENDER_PICT_OP_SRC, source_, XCB_NONE, target_, 0, 0, 0,
                         0, 0, 0, std::uint16_t(width_ * scale), std::uint16_t(height_ * scale));
    xcb_flush(connection_);
}

void ServerScaledPicture::place(const std::uint32_t (&geometry)[4]) {
    // The server reads the values in the order of the mask bits, lowest first: x, y, width,
    // height. The array must keep that order.
    xcb_configure_window(connection_, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_flush(connection_);
}

}  // namespace quenby
