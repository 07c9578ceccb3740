// Layout rebuilds. Changes mark a layout root (the topmost of a chain of nested layout groups)
// dirty; the UI pass rebuilds each dirty root once per frame, before drawing. A rebuild asks every
// element for its sizes (children first, horizontal then vertical) and lets every controller set
// them (parents first).
#pragma once

namespace vask {

class RectTransform;

class LayoutRebuilder {
public:
    // Queues the layout that rect takes part in for this frame's UI pass.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Lays out the subtree under rect now (and reports size changes), e.g. to read child positions
    // right after filling a list.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // Rebuilds every queued layout (the UI pass calls it); true when any was rebuilt.
    static bool RebuildPending();
    static int pendingCount();
    // Rebuilds done since start (tests check that clean layouts are left alone).
    static int rebuildCount();
    static bool isRebuilding();
    static void Clear();
};

}  // namespace vask
