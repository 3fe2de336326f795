/*
 * Asks a card's device node through libdrm which mode each connector's display controller drives
 * now, following connector to encoder to CRTC. The mode's pixel clock and totals become a reduced
 * refresh fraction. Results are keyed in the same form as the sysfs connector names, so they line
 * up with list_drm_connectors.
 */
#include "platform/linux/drm_modes.hpp"

#include <fcntl.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <memory>
#include <numeric>

namespace zorvan::win::linux_backend {

namespace {

// Deleter binding unique_ptr to libdrm's free functions; a failed get leaves null, which is never
// passed to them.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const {
        if (p != nullptr) Free(p);
    }
};
using Resources = std::unique_ptr<drmModeRes, Freer<drmModeRes, drmModeFreeResources>>;
using Connector = std::unique_ptr<drmModeConnector, Freer<drmModeConnector, drmModeFreeConnector>>;
using Encoder = std::unique_ptr<drmModeEncoder, Freer<drmModeEncoder, drmModeFreeEncoder>>;
using Crtc = std::unique_ptr<drmModeCrtc, Freer<drmModeCrtc, drmModeFreeCrtc>>;

}  // namespace

void mode_refresh(std::uint32_t clock_khz, std::uint32_t h_total, std::uint32_t v_total, std::uint32_t v_scan,
                  bool interlaced, bool double_scan, ActiveMode* mode) {
    // Example: 148500 kHz with totals 2200 by 1125 gives 148500000 / 2475000, which the gcd
    // reduces to 60/1.
    std::uint64_t numerator = static_cast<std::uint64_t>(clock_khz) * 1000;
    std::uint64_t denominator = static_cast<std::uint64_t>(h_total) * v_total;
    // Interlaced modes show two fields per frame, doubling the rate. Double scan and a vscan above
    // 1 repeat lines, dividing it.
    if (interlaced) numerator *= 2;
    if (double_scan) denominator *= 2;
    if (v_scan > 1) denominator *= v_scan;
    if (numerator == 0 || denominator == 0) {
        mode->refresh_numerator = 0;
        mode->refresh_denominator = 0;
        return;
    }
    const std::uint64_t divisor = std::gcd(numerator, denominator);
    numerator /= divisor;
    denominator /= divisor;
    // A rate past 32 bits of frames a second is no mode a screen shows.
    if (numerator / denominator > 0xFFFFFFFFu) {
        mode->refresh_numerator = 0;
        mode->refresh_denominator = 0;
        return;
    }
    // Halving both parts keeps the ratio close while fitting each into 32 bits; the dropped low
    // bits make the fraction approximate.
    while (numerator > 0xFFFFFFFFu || denominator > 0xFFFFFFFFu) {
        numerator >>= 1;
        denominator >>= 1;
    }
    mode->refresh_numerator = static_cast<std::uint32_t>(numerator);
    mode->refresh_denominator = static_cast<std::uint32_t>(denominator);
}

std::map<std::string, ActiveMode> active_modes(const SysRoot& root, const std::string& card) {
    std::map<std::string, ActiveMode> out;
    auto fd = root.open("/dev/dri/" + card, O_RDWR);
    if (!fd) return out;
    const Resources resources(drmModeGetResources(fd->get()));
    if (!resources) return out;
    for (int i = 0; i < resources->count_connectors; ++i) {
        // The current state only: asking for a fresh probe would light up sleeping outputs.
        const Connector connector(drmModeGetConnectorCurrent(fd->get(), resources->connectors[i]));
        // A connector without an encoder, an encoder without a CRTC, or a CRTC without a valid
        // mode is not driven and is left out.
        if (!connector || connector->encoder_id == 0) continue;
        const Encoder encoder(drmModeGetEncoder(fd->get(), connector->encoder_id));
        if (!encoder || encoder->crtc_id == 0) continue;
        const Crtc crtc(drmModeGetCrtc(fd->get(), encoder->crtc_id));
        if (!crtc || crtc->mode_valid == 0) continue;
        // An unknown connector type has no name and so gets no key.
        const char* kind = drmModeGetConnectorTypeName(connector->connector_type);
        if (kind == nullptr) continue;
        const drmModeModeInfo& m = crtc->mode;
        ActiveMode mode{m.hdisplay, m.vdisplay, 0, 0};
        mode_refresh(m.clock, m.htotal, m.vtotal, m.vscan, (m.flags & DRM_MODE_FLAG_INTERLACE) != 0,
                     (m.flags & DRM_MODE_FLAG_DBLSCAN) != 0, &mode);
        out[card + "-" + kind + "-" + std::to_string(connector->connector_type_id)] = mode;
    }
    return out;
}

}  // namespace zorvan::win::linux_backend
