// Camera frames as a driver may hand them over: any size, row stride, pixel format and byte count,
// at any orientation, through the face detector.
#include <cstring>
#include <memory>

#include "FuzzTarget.h"
#include "linux/camera/OpenCvFaceDetector.h"

namespace {

// The frame's description is read from the front of the input; the rest are its pixels.
struct Header {
    std::int16_t width;
    std::int16_t height;
    std::uint16_t stridePadding;
    std::uint8_t format;
    std::uint8_t orientation;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvilander;
    static linux_host::OpenCvFaceDetector detector;
    static const bool loaded = detector.load();
    FUZZ_REQUIRE(loaded);
    if (size < sizeof(Header))
        return 0;
    Header header;
    std::memcpy(&header, data, sizeof header);
    static constexpr PixelFormat formats[] = {PixelFormat::gray8, PixelFormat::bgr24, PixelFormat::bgra32};
    static constexpr ImageOrientation orientations[] = {ImageOrientation::up, ImageOrientation::down,
                                                        ImageOrientation::right, ImageOrientation::left};
    VideoFrame frame;
    frame.width = header.width;
    frame.height = header.height;
    frame.format = formats[header.format % 3];
    const std::size_t bytesPerPixel = frame.format == PixelFormat::gray8 ? 1 : frame.format == PixelFormat::bgr24 ? 3 : 4;
    frame.stride = static_cast<std::size_t>(header.width > 0 ? header.width : 0) * bytesPerPixel + header.stridePadding;
    // The pixels get a buffer of their own, exactly as long as what the input holds, so that a
    // read past them is seen.
    const std::size_t pixelBytes = size - sizeof header;
    std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[pixelBytes > 0 ? pixelBytes : 1]);
    std::memcpy(pixels.get(), data + sizeof header, pixelBytes);
    frame.pixels = std::shared_ptr<const std::uint8_t>(pixels, pixels.get());
    frame.byteCount = pixelBytes;

    for (const FaceRect& face : detector.featuresInImage(frame, orientations[header.orientation % 4])) {
        FUZZ_REQUIRE(face.width >= 0 && face.height >= 0);
        FUZZ_REQUIRE(face.width == face.width && face.height == face.height);
    }
    return 0;
}
