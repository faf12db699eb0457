#pragma once

// The little of the RFB protocol (a VNC viewer's side) that a test needs to
// use a program shown by a VNC server: the handshake without a password, then
// keys, pointer clicks, and the colour of a point of the screen.

#include <cstdint>
#include <string>

class TVncClient
{
public:
    TVncClient() = default;
    ~TVncClient();
    TVncClient(const TVncClient &) = delete;
    TVncClient &operator=(const TVncClient &) = delete;

    // Connects to the server on this machine's port, trying again until it
    // listens; false, with the reason in Error(), after the timeout.
    bool Connect(int port, int timeoutMs);
    const std::string &Error() const { return m_error; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // A key pressed and let go (an X keysym: 0xff0d Return, 0xff52 Up, a
    // Latin-1 character itself).
    bool Key(std::uint32_t keysym);
    // Types Latin-1 text, a key for each character.
    bool Type(const std::string &text);
    // The pointer moved to the point, one button (1 left, 3 right) pressed
    // and let go there.
    bool Click(int x, int y, int button);

    // The colour (0xRRGGBB) of a point of the screen as the server has it
    // now; -1 when it cannot be had.
    long Pixel(int x, int y);
    // Polls until the point's colour is no longer the one given.
    bool WaitForChange(int x, int y, long from, int timeoutMs);

private:
    bool Send(const void *data, std::size_t size);
    bool Receive(void *data, std::size_t size);
    bool Pointer(int x, int y, std::uint8_t buttons);
    int m_fd = -1;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};

// A TCP port on the loopback interface that nothing listens on just now.
int FreeLoopbackPort();
