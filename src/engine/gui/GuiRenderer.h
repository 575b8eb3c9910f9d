#pragma once
// What a renderer offers the immediate GUI: its device objects for the GUI library's context and
// the drawing of one frame's GUI output. The link goes both ways so either side may end first.
// Main thread only.
struct ImDrawData;

namespace Engine {

class IGuiRenderer;

// The GUI side: told when a renderer it drew with goes away.
class GuiRendererClient {
public:
    virtual void RendererGone(IGuiRenderer& renderer) = 0;

protected:
    ~GuiRendererClient() = default;
};

class IGuiRenderer {
public:
    // With the client's library context current, before its frame begins: makes what drawing
    // needs (the font texture) for that context.
    virtual void BeginGuiFrame(GuiRendererClient& client) = 0;
    virtual void RenderGui(ImDrawData& data) = 0;
    // With the client's library context current: frees what BeginGuiFrame made for it.
    virtual void DetachGui(GuiRendererClient& client) = 0;

protected:
    ~IGuiRenderer() = default;
};

} // namespace Engine
