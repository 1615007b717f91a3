// A scripted run hears where the point objects of the plus blocks that the GL
// frame drew lie on the screen (journal `plus_points`): the first point of
// each point record of the scene's plus-block meshes, projected by the
// window's view, with its sub-class. A check can look for the symbols there.
#pragma once

struct TmqEngine;
struct TmqMapWindow;

void tmq_gl_JournalPlusPoints(TmqEngine* engine, const TmqMapWindow& window);
