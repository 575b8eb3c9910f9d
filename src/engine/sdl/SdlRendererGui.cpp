#include "engine/sdl/SdlRenderer.h"

#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>

namespace Engine {

void SdlRenderer::BeginGuiFrame(GuiRendererClient& client) {
    if (m_GuiClient != &client) {
        if (m_GuiClient) {
            // Another GUI context drew here before: it lets go of its device objects first.
            GuiRendererClient* previous = m_GuiClient;
            previous->RendererGone(*this);
        }
        ImGui_ImplSDLRenderer_Init(m_Renderer);
        m_GuiClient = &client;
    }
    ImGui_ImplSDLRenderer_NewFrame();
}

void SdlRenderer::RenderGui(ImDrawData& data) {
    if (m_GuiClient) {
        ImGui_ImplSDLRenderer_RenderDrawData(&data);
    }
}

void SdlRenderer::DetachGui(GuiRendererClient& client) {
    if (m_GuiClient == &client) {
        ImGui_ImplSDLRenderer_Shutdown();
        m_GuiClient = nullptr;
    }
}

} // namespace Engine
