#include "engine/null/NullRenderer.h"

namespace Engine {

TextureHandle NullRenderer::CreateTexture(int width, int height, TextureUsage usage) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    TextureHandle handle{m_NextId++};
    m_Textures[handle.id] = {width, height, usage};
    return handle;
}

bool NullRenderer::UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) {
    auto it = m_Textures.find(texture.id);
    return it != m_Textures.end() && rgba && pitch >= it->second.width * 4;
}

void NullRenderer::DestroyTexture(TextureHandle texture) {
    m_Textures.erase(texture.id);
}

void NullRenderer::BeginFrame(Color) {}

void NullRenderer::Draw(const DrawList& list) {
    m_LastDrawCount = list.Commands().size();
}

void NullRenderer::Present() {
    ++m_Frames;
}

bool NullRenderer::ReadPixels(PixelImage&) {
    return false;
}

bool NullRenderer::SaveScreenshot(const std::filesystem::path&, std::string& error) {
    error = "no renderer draws in this run";
    return false;
}

} // namespace Engine
