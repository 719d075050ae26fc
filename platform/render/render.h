// The render room: window and GPU renderer (OpenGL 3.3 core / GLES 3.0 shaders) with a null
// renderer for headless runs, meshes and primitive shapes, materials, mesh renderers, the
// directional light with shadows, cameras and render textures, the camera rig, particle
// systems, 2D overlay hooks and screenshots.
#pragma once

#include "platform/render/camera.h"
#include "platform/render/camera_rig.h"
#include "platform/render/graphics.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
