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
    if (!m_GuiClient) {
        return;
    }
    if (m_Target) {
        m_KeptGui = &data;
        m_KeptGuiContext = ImGui::GetCurrentContext();
        return;
    }
    ImGui_ImplSDLRenderer_RenderDrawData(&data);
}

void SdlRenderer::RenderGuiNow(ImDrawData& data) {
    // The back end's state lives in the GUI's own library context.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(m_KeptGuiContext));
    ImGui_ImplSDLRenderer_RenderDrawData(&data);
    ImGui::SetCurrentContext(previous);
}

void SdlRenderer::DetachGui(GuiRendererClient& client) {
    if (m_GuiClient == &client) {
        // Its output goes with it; a kept frame is read without the GUI rather than from freed data.
        if (m_KeptGui && !m_KeptDrawn) {
            Rasterise();
        }
        m_KeptGui = nullptr;
        ImGui_ImplSDLRenderer_Shutdown();
        m_GuiClient = nullptr;
    }
}

} // namespace Engine
