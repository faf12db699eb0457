/*
 * Speaks just enough of the RFB protocol to look at single pixels of a VNC server on this machine
 * and to send it keys and mouse events. Connect must succeed first: it does the handshake and
 * fixes one pixel format and the raw encoding, on which the decoding in Pixel relies. Everything
 * then passes through Send and Receive, which move whole blocks, block the caller and leave the
 * reason for a failure in m_error. Messages from the server are read only inside Pixel, so
 * whatever it sent in between waits in the socket until the next call.
 */
#include "tests/system/VncClient.h"

#include "tests/system/SystemSupport.h"

#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// RFB numbers are big-endian: 640 (0x0280) becomes the bytes 2 and 128.
void PutU16(std::vector<std::uint8_t> &out, int value)
{
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
}

void PutU32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
}

std::uint32_t U32(const std::uint8_t *bytes)
{
    // Each byte is widened before the shift, since a plain byte is promoted to a signed int and
    // 0x80 or more would not fit after moving up 24 bits.
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

} // namespace

// Binding to port 0 makes the kernel choose a free port, which getsockname then reads back. The
// port is not reserved after the close, so it should be put to use soon. Gives -1 on failure.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

TVncClient::~TVncClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Retries until the server listens, so it can be called right after the server is started. The
// timeout covers only this phase; the handshake has the limits of Receive. Call it once per
// object, because each attempt overwrites m_fd.
bool TVncClient::Connect(int port, int timeoutMs)
{
    const bool connected = WaitUntil(
        [&] {
            // Each attempt takes a new socket, as one whose connect failed cannot portably be used
            // again.
            m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(port);
            if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                return true;
            if (m_fd >= 0)
                close(m_fd);
            // Keeps the destructor from closing a descriptor number that is already closed and may
            // belong to something else by then.
            m_fd = -1;
            return false;
        },
        timeoutMs);
    if (!connected) {
        m_error = "no VNC server on port " + std::to_string(port);
        return false;
    }

    // The server's version, answered with the same one (3.3 or later).
    char version[12];
    // The greeting is 12 bytes, such as "RFB 003.008" and a newline. Only the major version is
    // checked here; the minor one decides how security is agreed below.
    if (!Receive(version, sizeof version) || std::memcmp(version, "RFB 003.", 8) != 0) {
        m_error = "not an RFB server";
        return false;
    }
    const bool legacy = std::memcmp(version, "RFB 003.003", 11) == 0;
    if (!Send(version, sizeof version))
        return false;
    if (legacy) {
        // The server picks the security type: 1 is none.
        std::uint8_t type[4];
        if (!Receive(type, sizeof type) || U32(type) != 1) {
            m_error = "the server wants a password";
            return false;
        }
    } else {
        std::uint8_t count = 0;
        // A count of 0 is how the server says it refuses the connection.
        if (!Receive(&count, 1) || count == 0) {
            m_error = "the server offers no security type";
            return false;
        }
        std::vector<std::uint8_t> types(count);
        const std::uint8_t none = 1;
        std::uint8_t result[4];
        if (!Receive(types.data(), types.size()) || !Send(&none, 1) || !Receive(result, sizeof result) ||
            U32(result) != 0) {
            m_error = "the server refused a connection without a password";
            return false;
        }
    }
    // ClientInit (shared), then ServerInit: size, pixel format, name.
    const std::uint8_t shared = 1;
    // Width and height take 2 bytes each and the server's own pixel format 16, which puts the
    // length of the name at byte 20.
    std::uint8_t init[24];
    if (!Send(&shared, 1) || !Receive(init, sizeof init))
        return false;
    m_width = (init[0] << 8) | init[1];
    m_height = (init[2] << 8) | init[3];
    std::vector<char> name(U32(init + 20));
    // The name is not used but has to be read, or its bytes would be taken for the first message
    // from the server.
    if (!Receive(name.data(), name.size()))
        return false;
    // Pixels as 32-bit little-endian 0x00RRGGBB, sent raw.
    std::vector<std::uint8_t> format{0, 0, 0, 0, 32, 24, 0, 1};
    PutU16(format, 255);
    PutU16(format, 255);
    PutU16(format, 255);
    format.insert(format.end(), {16, 8, 0, 0, 0, 0});
    // Message type 2 with a list of one encoding, 0 for raw, so Pixel needs no decoder.
    std::vector<std::uint8_t> encodings{2, 0};
    PutU16(encodings, 1);
    PutU32(encodings, 0);
    return Send(format.data(), format.size()) && Send(encodings.data(), encodings.size());
}

// Returns the colour as 0xRRGGBB, or -1 on failure or when the update does not cover the point.
// The 0 in the request asks for the content even if nothing has changed; an incremental request
// could stay unanswered on a still screen.
long TVncClient::Pixel(int x, int y)
{
    // Just that point, whole.
    std::vector<std::uint8_t> request{3, 0};
    PutU16(request, x);
    PutU16(request, y);
    PutU16(request, 1);
    PutU16(request, 1);
    if (!Send(request.data(), request.size()))
        return -1;
    long colour = -1;
    // The server may send a bell or clipboard text before its answer. These have to be read to
    // their last byte, as the stream has no other marks to show where the next message starts.
    for (;;) {
        std::uint8_t type = 0;
        if (!Receive(&type, 1))
            return -1;
        if (type == 2) // bell
            continue;
        if (type == 3) { // cut text
            // Three bytes of padding and the 4-byte length; the type byte has already been read.
            std::uint8_t head[7];
            if (!Receive(head, sizeof head))
                return -1;
            std::vector<char> text(U32(head + 3));
            if (!Receive(text.data(), text.size()))
                return -1;
            continue;
        }
        if (type != 0) {
            m_error = "an RFB message this client does not know";
            return -1;
        }
        std::uint8_t head[3];
        if (!Receive(head, sizeof head))
            return -1;
        const int rectangles = (head[1] << 8) | head[2];
        for (int i = 0; i < rectangles; ++i) {
            std::uint8_t r[12];
            if (!Receive(r, sizeof r) || U32(r + 8) != 0) {
                m_error = "a rectangle not sent raw";
                return -1;
            }
            const int rx = (r[0] << 8) | r[1], ry = (r[2] << 8) | r[3];
            const int width = (r[4] << 8) | r[5], height = (r[6] << 8) | r[7];
            // Every rectangle is read in full, even after the point has been found, so that the
            // next call starts at a message boundary.
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
            if (!Receive(pixels.data(), pixels.size()))
                return -1;
            if (x >= rx && x < rx + width && y >= ry && y < ry + height) {
                // For a rectangle at 10,20 that is 4 wide, the point 12,21 is at (1 * 4 + 2) * 4 =
                // 24. The bytes there are blue, green, red: 0x33, 0x22, 0x11 give 0x112233.
                const std::size_t at = (static_cast<std::size_t>(y - ry) * width + (x - rx)) * 4;
                colour = pixels[at] | (pixels[at + 1] << 8) | (pixels[at + 2] << 16);
            }
        }
        return colour;
    }
}

// A failed read is not a change; it is tried again until the timeout. With from = -1 the first
// successful read counts as one.
bool TVncClient::WaitForChange(int x, int y, long from, int timeoutMs)
{
    return WaitUntil(
        [&] {
            const long now = Pixel(x, y);
            return now >= 0 && now != from;
        },
        timeoutMs);
}

bool TVncClient::Key(std::uint32_t keysym)
{
    // A press and then its release, each 8 bytes long: type 4, the down flag, two bytes of padding
    // and the keysym.
    for (const std::uint8_t down : {1, 0}) {
        std::vector<std::uint8_t> message{4, down, 0, 0};
        PutU32(message, keysym);
        if (!Send(message.data(), message.size()))
            return false;
    }
    return true;
}

bool TVncClient::Type(const std::string &text)
{
    for (const char c : text) {
        // Printable Latin-1 characters have keysyms equal to their codes, so 'A' goes out as 0x41.
        // The cast keeps codes above 127 from turning negative where char is signed.
        if (!Key(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The mask is the full state of the buttons and not a change: a bit left out releases that button,
// so a drag must repeat it in each call.
bool TVncClient::Pointer(int x, int y, std::uint8_t buttons)
{
    std::vector<std::uint8_t> message{5, buttons};
    PutU16(message, x);
    PutU16(message, y);
    return Send(message.data(), message.size());
}

bool TVncClient::Click(int x, int y, int button)
{
    // Buttons count from 1, so 1, 2 and 3 give the masks 1, 2 and 4; the mask has room for 8.
    const auto mask = static_cast<std::uint8_t>(1U << (button - 1));
    // The first event moves the pointer there with no button down, so the press does not arrive as
    // part of a movement.
    return Pointer(x, y, 0) && Pointer(x, y, mask) && Pointer(x, y, 0);
}

bool TVncClient::Send(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end
        // the test process. send may take only part of the data, hence the loop.
        const ssize_t sent = send(m_fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            m_error = "the connection broke while sending";
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool TVncClient::Receive(void *data, std::size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        pollfd poller{m_fd, POLLIN, 0};
        // The 10 s apply to each wait and start again whenever some bytes arrive, so a slow but
        // steady transfer may take longer in all.
        if (poll(&poller, 1, 10000) != 1) {
            m_error = "the server said nothing for 10 s";
            return false;
        }
        const ssize_t got = recv(m_fd, bytes, size, 0);
        // 0 means that the server closed the connection in an orderly way, which is a failure here
        // because bytes are still due. A size of 0 never gets this far and succeeds at once.
        if (got <= 0) {
            m_error = "the connection closed while receiving";
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
