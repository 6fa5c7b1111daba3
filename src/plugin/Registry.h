#pragma once

class ActionItem;

/// A new prototype of the action at that place in the palette; null past the last one.
ActionItem* createPrototype(int index);
