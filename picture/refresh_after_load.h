#pragma once
// Brings the view up to date with the file list's selection and the picture on display: the edge
// flags, the navigation buttons, the size readout, the picture control's size and the scroll bars.
// Reaches the components through Form1.

// Read by the wheel commands: no picture before (AtFirst) or after (AtLast) the selection.
extern bool AtFirst;
extern bool AtLast;

void RefreshAfterLoad();

// Once the file list has read the start folder: next and last only when there are entries.
void RefreshAfterStartFolderRead();
