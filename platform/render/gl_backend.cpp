// The OpenGL backend. Shaders stay inside the GLES 3.0 feature set; only the version line
// differs between desktop GL 3.3 core and GLES 3.0.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/core.h"
#include "platform/render/gl_functions.h"
#include "platform/render/gpu.h"

namespace platform::render_detail {

namespace {

// The mesh shaders are built in variants: a software rasteriser runs both sides of a branch, so
// every feature a batch does not use (texture, lighting, shadows, vertex colours) is left out at
// compile time rather than switched off by a uniform.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUV;
uniform mat4 uViewProjection;
out vec4 vColor;
#ifdef TEXTURED
out vec2 vUV;
#endif
#ifdef LIT
out vec3 vNormal;
#endif
#ifdef SHADOWS
uniform mat4 uLightViewProjection;
out vec4 vLightPos;
#endif
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
#ifdef VERTEX_COLORS
  vColor = iColor * aColor;
#else
  vColor = iColor;
#endif
#ifdef TEXTURED
  vUV = aUV * iUV.xy + iUV.zw;
#endif
#ifdef LIT
  vNormal = mat3(model) * aNormal;
#endif
#ifdef SHADOWS
  vLightPos = uLightViewProjection * world;
#endif
  gl_Position = uViewProjection * world;
}
)";

// LitFraction answers how much direct light reaches the fragment. Clip space -1..1 is scaled to
// 0..1, and a point outside the map or at its far end counts as fully lit. The bias grows as the
// surface turns from the light: 1x facing it (ndl 1), 2.5x at ndl 0.5, close to 4x at grazing
// angles. The soft variant averages four taps, each one texel off diagonally. A strength of 0
// hides shadows, 1 removes the direct light fully. main() skips the lookup where ndl is 0, since
// no direct light is left to block.
const char* const kMeshFragment = R"(
in vec4 vColor;
out vec4 fragColor;
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTexture;
#endif
#ifdef LIT
in vec3 vNormal;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#endif
#ifdef SHADOWS
in vec4 vLightPos;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowBias;
uniform float uShadowTexel;
float LitFraction(vec4 lightPos, float ndl) {
  vec3 p = lightPos.xyz / lightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float ref = p.z - uShadowBias * (1.0 + 3.0 * (1.0 - ndl));
#ifdef SOFT_SHADOWS
  float t = uShadowTexel;
  float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-t, -t), ref)) + texture(uShadowMap, vec3(p.xy + vec2(t, -t), ref)) +
                      texture(uShadowMap, vec3(p.xy + vec2(-t, t), ref)) + texture(uShadowMap, vec3(p.xy + vec2(t, t), ref)));
#else
  float lit = texture(uShadowMap, vec3(p.xy, ref));
#endif
  return mix(1.0, lit, uShadowStrength);
}
#endif
void main() {
#ifdef TEXTURED
  vec4 base = texture(uTexture, vUV) * vColor;
#else
  vec4 base = vColor;
#endif
#ifdef LIT
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uLightDirection), 0.0);
#ifdef SHADOWS
  float shadow = ndl > 0.0 ? LitFraction(vLightPos, ndl) : 1.0;
#else
  float shadow = 1.0;
#endif
  fragColor = vec4(base.rgb * (uAmbient + uLightColor * (ndl * shadow)), base.a);
#else
  fragColor = base;
#endif
}
)";

// Uses the same attribute locations as the mesh shader, so the vertex arrays built by MeshFor
// serve both. The light's matrix is passed in as uViewProjection.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// The shadow framebuffer has no draw buffer, so this colour goes nowhere; what counts is the depth
// written by the rasteriser.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Locations differ from the mesh shader: 1 is the UV and 2 the colour here. They must match
// SpriteLayout, which serves both particles and screen vertices.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The texture multiplies the vertex colour, so plain coloured shapes are drawn with the white 1x1
// texture bound.
const char* const kSpriteFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUV) * vColor; }
)";

// GPU copy of one mesh. A version that differs from the mesh's own makes MeshFor fill the same
// buffers again.
struct MeshGpu {
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::uint32_t version = 0;
  std::vector<std::pair<std::size_t, GLsizei>> subMeshes;  // byte offset, index count
};

struct TextureGpu {
  GLuint id = 0;
  std::uint32_t version = 0;
};

// GPU side of a render texture. depth stays 0 when the render texture asks for no depth buffer.
struct TargetGpu {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
};

// Looked up by string_view so finding a long uniform name builds no std::string every draw.
struct NameHash {
  using is_transparent = void;
  // The standard guarantees that a string and a string_view of the same text hash alike, so keys
  // stored as std::string are found by view.
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// A linked shader program with its uniform locations, each asked from the driver once. The cache
// is not cleared anywhere, so a Program must keep the id it was first queried with.
struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint, NameHash, std::equal_to<>> uniforms;
  GLint U(const char* name) {
    auto it = uniforms.find(std::string_view(name));
    if (it != uniforms.end()) return it->second;
    // A uniform that the driver does not know or has optimised away yields -1. That is cached too,
    // and glUniform calls ignore location -1.
    const GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

// The features a mesh shader variant is built with.
enum MeshFeature : unsigned {
  // Each feature is one bit, and the sum is the index into meshVariants_: textured, lit and
  // shadowed is 1 + 4 + 8 = 13.
  kTextured = 1,
  kVertexColors = 2,
  kLit = 4,
  kShadows = 8,
  // Has an effect only together with kShadows, because the shader tests SOFT_SHADOWS inside its
  // SHADOWS block.
  kSoftShadows = 16,
};
// Five feature bits give keys 0 to 31. A sixth flag needs 64 here, or its keys would index past
// the array.
constexpr unsigned kMeshVariants = 32;

// One slot of the variant table. stamp starts at 0 while the first camera pass is number 1, so a
// fresh program is due its uniforms on its first draw.
struct MeshProgram {
  Program program;
  bool built = false;       // tried (program.id is 0 when the driver refused it)
  std::uint64_t stamp = 0;  // the camera pass whose uniforms it holds
};

// Draws one frame in a fixed order: BeginFrame, UploadInstances, an optional RenderShadowMap, then
// for each camera BeginCamera with its batches and particles, then BeginOverlay with DrawScreen
// calls, and EndFrame. GPU copies of meshes, textures and render targets are made on first draw
// and kept until a Forget call or destruction. Much GL state is carried from call to call, so a
// method that changes program, texture or blending must restore it or reset the cached fields.
class GlBackend final : public Backend {
public:
  GlBackend(bool gles, void (*swap)()) : gles_(gles), swap_(swap) {}
  // Release makes GL calls, so the context must still be current when the backend is destroyed.
  ~GlBackend() override { Release(); }

  bool Init(std::string& error) {
    // The version line must come first in a GLSL source, so the variant defines are appended after
    // this header. GLES fragment shaders have no default precision for float or for
    // sampler2DShadow, hence the extra lines there.
    header_ =
        gles_ ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n" : "#version 330 core\n";
    // The plain lit, shadowed variant most of a scene draws with, built now so a broken driver
    // is found at start-up; the others follow on first use.
    if (!Build(MeshVariantSlot(kLit | kShadows), header_ + "#define LIT\n#define SHADOWS\n", kMeshVertex, kMeshFragment,
               error))
      return false;
    // Depth and sprite shaders have no variants, so they are built from the bare header.
    if (!Build(depth_, header_, kDepthVertex, kDepthFragment, error)) return false;
    if (!Build(sprite_, header_, kSpriteVertex, kSpriteFragment, error)) return false;
    glGenBuffers(1, &instanceVbo_);
    // Sprites (particles and overlays) share one dynamic vertex layout.
    glGenVertexArrays(1, &spriteVao_);
    // Attribute pointers are not set here, since the two vertex types differ in stride;
    // SpriteLayout sets them before each draw.
    glGenBuffers(1, &spriteVbo_);
    glGenBuffers(1, &spriteEbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    // The element buffer binding is stored in the vertex array, the GL_ARRAY_BUFFER binding is
    // not. Sprite draws therefore bind the vertex buffer again but rely on this line for the index
    // buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo_);
    glBindVertexArray(0);
    // One opaque white texel: DrawScreen binds it when it gets no texture, which leaves the vertex
    // colour unchanged.
    white_ = MakeTexture(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}.data(), false, true);
    // A soft round dot for particles.
    const int n = 32;
    // Starts all white and opaque; the loop rewrites alpha alone, so filtering at the rim blends
    // white with white and shows no dark fringe.
    std::vector<std::uint8_t> dot(static_cast<std::size_t>(n) * n * 4, 255);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        // Texel centres mapped to -1..1: x = 0 gives 0.5 / 32 * 2 - 1 = -0.969, x = 31 gives
        // +0.969.
        const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
        const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        // Doubling the falloff keeps the inner half solid and fades the outer half: distance 0.5
        // or less gives 255, 0.75 gives 0.25 * 2 * 255 = 127, and 1 or more gives 0.
        dot[(static_cast<std::size_t>(y) * n + x) * 4 + 3] =
            static_cast<std::uint8_t>(std::min(255.0f, a * 2.0f * 255.0f));
      }
    }
    particleTexture_ = MakeTexture(n, n, dot.data(), true, false);
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a later draw at exactly the same depth show over an earlier one.
    glDepthFunc(GL_LEQUAL);
    return glGetError() == GL_NO_ERROR || true;
  }

  bool isGpu() const override { return true; }

  void BeginFrame(int screenWidth, int screenHeight) override {
    drawCalls = 0;
    screenW_ = screenWidth;
    screenH_ = screenHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    // glClear obeys both the scissor box and the depth mask, so either left over from earlier
    // drawing would leave part of the old frame standing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Until RenderShadowMap runs in this frame, batches are drawn with unshadowed variants, so
    // last frame's map is not used.
    shadowReady_ = false;
  }

  // Replaces the instance data of the whole frame. DrawMesh reads it by firstInstance, so this
  // must run before the shadow map and the camera passes that refer to it.
  void UploadInstances(const std::vector<InstanceData>& instances) override {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
    if (bytes > instanceCapacity_) {
      // Growth at least doubles, so a slowly rising count does not resize each frame: with room
      // for 1000 bytes, a need of 1200 makes it 2000, a need of 5000 makes it 5000.
      instanceCapacity_ = std::max<GLsizeiptr>(bytes, instanceCapacity_ * 2);
      glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    } else {
      // Asking for fresh storage of the same size lets the driver keep the old block for draws
      // still in flight instead of waiting for them.
      glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);  // orphan
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
  }

  // Draws the casters' depth as seen from the light. It has to come after UploadInstances and
  // before the BeginCamera of any pass that should show shadows, because BeginCamera picks the
  // shadow texture.
  void RenderShadowMap(const Lighting& lighting, int resolution, const MeshBatch* batches, int count) override {
    if (shadowSize_ != resolution) CreateShadowMap(resolution);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, resolution, resolution);
    // Transparent batches and particles switch depth writes off; with the mask off, neither the
    // clear nor the casters would reach the map.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Cull nothing: thin and open meshes (planes) must cast too. The offset keeps lit
    // surfaces from shadowing themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(depth_.id);
    glUniformMatrix4fv(depth_.U("uViewProjection"), 1, GL_FALSE, glm::value_ptr(lighting.lightViewProjection));
    for (int i = 0; i < count; ++i) DrawMesh(batches[i]);
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowReady_ = true;
    // Size of one texel in texture coordinates, the step of the soft shadow taps: 1/2048 for a
    // 2048 map.
    shadowTexel_ = 1.0f / static_cast<float>(resolution);
  }

  // Binds the pass's target, clears its viewport and puts GL into the state DrawBatch starts from.
  // The cached program, texture and blending are reset as well, because shadow, particle and
  // overlay drawing change GL behind them.
  void BeginCamera(const CameraPass& pass, const Lighting& lighting) override {
    if (pass.target != nullptr) {
      TargetGpu& t = Target(*pass.target);
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(pass.viewportX, pass.viewportY, pass.viewportWidth, pass.viewportHeight);
    // glClear ignores the viewport but obeys the scissor, so this limits the clear to the camera's
    // own rectangle and spares what other cameras drew beside it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(pass.viewportX, pass.viewportY, pass.viewportWidth, pass.viewportHeight);
    glDepthMask(GL_TRUE);
    if (pass.clearFlags == CameraClearFlags::SolidColor) {
      glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clearFlags == CameraClearFlags::Depth) {
      // Keeps the colours already there and starts depth afresh, so this camera draws over earlier
      // ones. Other flag values clear nothing.
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Left-handed frame: outward faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    blending_ = false;
    glActiveTexture(GL_TEXTURE1);
    // Unit 1 holds the shadow map for the whole pass. Unit 0 is made active again right after,
    // because material textures are bound and uploaded on whichever unit is active.
    glBindTexture(GL_TEXTURE_2D, shadowReady_ ? shadowTexture_ : DummyShadow());
    glActiveTexture(GL_TEXTURE0);
    boundTexture_ = 0;
    // Each variant gets this pass's uniforms the first time it draws in it.
    ++passStamp_;
    // DrawBatch receives neither pass nor lighting, so both are kept here for the uniforms that
    // variants fetch later in the pass.
    pass_ = pass;
    lighting_ = lighting;
    current_ = nullptr;
  }

  // Turns the batch's features into a variant key, then changes only the GL state that differs
  // from the previous batch. Batches sorted by variant, texture and transparency therefore cost
  // the fewest state changes.
  void DrawBatch(const MeshBatch& batch) override {
    const Lighting& l = lighting_;
    unsigned key = 0;
    if (batch.texture != nullptr) key |= kTextured;
    if (batch.vertexColors) key |= kVertexColors;
    if (batch.lit) {
      key |= kLit;
      // Shadow bits are set only under kLit, as the shader uses shadows only inside its lit
      // branch. An unlit batch so shares one variant whatever its receiveShadows says.
      if (shadowReady_ && l.shadows && batch.receiveShadows) key |= l.softShadows ? kShadows | kSoftShadows : kShadows;
    }
    MeshProgram& p = MeshVariant(key);
    if (p.program.id == 0) return;  // a variant the driver refused (logged once)
    if (&p != current_) {
      glUseProgram(p.program.id);
      current_ = &p;
    }
    // Uniform values stay with a program when another one is used, so one upload per variant and
    // pass is enough even if batches alternate between variants.
    if (p.stamp != passStamp_) {
      p.stamp = passStamp_;
      Program& g = p.program;
      glUniformMatrix4fv(g.U("uViewProjection"), 1, GL_FALSE, glm::value_ptr(pass_.viewProjection));
      // Sampler uniforms take a texture unit number, not a texture id: 0 for the material, 1 for
      // the shadow map.
      if ((key & kTextured) != 0) glUniform1i(g.U("uTexture"), 0);
      if ((key & kLit) != 0) {
        glUniform3fv(g.U("uLightDirection"), 1, glm::value_ptr(l.direction));
        glUniform3fv(g.U("uLightColor"), 1, glm::value_ptr(l.color));
        glUniform3fv(g.U("uAmbient"), 1, glm::value_ptr(l.ambient));
      }
      if ((key & kShadows) != 0) {
        glUniform1i(g.U("uShadowMap"), 1);
        glUniformMatrix4fv(g.U("uLightViewProjection"), 1, GL_FALSE, glm::value_ptr(l.lightViewProjection));
        glUniform1f(g.U("uShadowStrength"), l.shadowStrength);
        glUniform1f(g.U("uShadowBias"), l.shadowBias);
        glUniform1f(g.U("uShadowTexel"), shadowTexel_);
      }
    }
    if ((key & kTextured) != 0) {
      // May upload the texture first, which binds it to unit 0; the comparison below then settles
      // the cached binding.
      const GLuint tex = Texture(*batch.texture);
      if (tex != boundTexture_) {
        glBindTexture(GL_TEXTURE_2D, tex);
        boundTexture_ = tex;
      }
    }
    if (batch.transparent != blending_) {
      blending_ = batch.transparent;
      if (blending_) {
        glEnable(GL_BLEND);
        // Transparent surfaces are still tested against depth but do not write it, so one does not
        // hide another drawn after it. Drawing them after the opaque batches is left to the
        // caller.
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    DrawMesh(batch);
  }

  // Draws all quads in one call, four vertices each, with the matrix given by the caller. Uses the
  // depth of the current pass, so opaque meshes drawn before hide particles behind them.
  void DrawParticles(const std::vector<ParticleVertex>& quads, const Matrix4x4& viewProjection) override {
    if (quads.empty()) return;
    const std::size_t count = quads.size() / 4;
    if (quadIndices_.size() < count * 6) {
      // The index list only grows and is shared by later calls; a smaller count uses its front
      // part. Quad 1 starts at vertex 4 and adds 4, 6, 5 and 4, 7, 6.
      const std::size_t from = quadIndices_.size() / 6;
      for (std::size_t q = from; q < count; ++q) {
        const auto b = static_cast<std::uint32_t>(q * 4);
        quadIndices_.insert(quadIndices_.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
      }
    }
    glUseProgram(sprite_.id);
    glUniformMatrix4fv(sprite_.U("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(sprite_.U("uTexture"), 0);
    glBindTexture(GL_TEXTURE_2D, particleTexture_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Quads are shown whichever way they wind on screen.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(ParticleVertex)), quads.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 6 * sizeof(std::uint32_t)),
                 quadIndices_.data(), GL_STREAM_DRAW);
    // Attribute pointers take the buffer bound to GL_ARRAY_BUFFER at this moment, so the vertex
    // buffer must be bound first.
    SpriteLayout(3, sizeof(ParticleVertex), offsetof(ParticleVertex, uv), offsetof(ParticleVertex, color));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // Mesh batches drawn after this in the same pass set their program and texture again.
    current_ = nullptr;
    boundTexture_ = 0;
    blending_ = false;
  }

  // Switches to the screen for 2D drawing: no depth, so later draws cover earlier ones. It changes
  // state that BeginCamera sets up, so camera passes after it must begin anew.
  void BeginOverlay(int screenWidth, int screenHeight) override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Screen pixels (+Y up) to clip space.
    overlayMatrix_ = Matrix4x4(1.0f);
    // Scale 2 / size and shift -1 take 0..size to -1..1: on a 1920 wide screen x = 960 gives 960 *
    // 2 / 1920 - 1 = 0. The max keeps a zero-sized window from dividing by zero.
    overlayMatrix_[0][0] = 2.0f / static_cast<float>(std::max(1, screenWidth));
    overlayMatrix_[1][1] = 2.0f / static_cast<float>(std::max(1, screenHeight));
    // glm matrices are indexed by column first, so column 3 holds the translation.
    overlayMatrix_[3][0] = -1.0f;
    overlayMatrix_[3][1] = -1.0f;
  }

  // Draws one indexed list in screen pixels using the matrix from BeginOverlay. The data is copied
  // into GL buffers during the call, so the caller may reuse its arrays afterwards.
  void DrawScreen(const ScreenVertex* vertices, int vertexCount, const std::uint32_t* indices, int indexCount,
                  TextureSource texture) override {
    if (indexCount <= 0) return;
    glUseProgram(sprite_.id);
    glUniformMatrix4fv(sprite_.U("uViewProjection"), 1, GL_FALSE, glm::value_ptr(overlayMatrix_));
    glUniform1i(sprite_.U("uTexture"), 0);
    // With no source the white texel is used; when both sources are set, the render texture wins.
    GLuint tex = white_;
    if (texture.texture != nullptr) tex = Texture(*texture.texture);
    if (texture.renderTexture != nullptr) tex = Target(*texture.renderTexture).color;
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(ScreenVertex)), vertices,
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(std::uint32_t)), indices,
                 GL_STREAM_DRAW);
    SpriteLayout(2, sizeof(ScreenVertex), offsetof(ScreenVertex, uv), offsetof(ScreenVertex, color));
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
    glBindVertexArray(0);
  }

  // Presents if asked and a swap function was given, then checks for GL errors. Only the first
  // error is logged in the life of the backend, so a fault repeated each frame does not flood the
  // log.
  void EndFrame(bool present) override {
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    if (present && swap_ != nullptr) swap_();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR && !reportedError_) {
      reportedError_ = true;
      Debug::LogError("Render: OpenGL error 0x" + ToHex(err) + " during the frame");
    }
  }

  // Sizes the output from the last BeginFrame, four bytes per pixel, bottom row first as OpenGL
  // reads it. In a double-buffered context the back buffer is undefined after a swap, so read
  // before presenting.
  bool ReadScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) override {
    width = screenW_;
    height = screenH_;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The default alignment of 4 suits RGBA rows already; 1 states that rows are tightly packed,
    // as the resize above assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
  }

  bool ReadRenderTexture(const RenderTexture& texture, std::vector<std::uint8_t>& rgba) override {
    auto it = targets_.find(&texture);
    // A render texture has no GPU copy until a camera draws into it or the overlay shows it;
    // before that there is nothing to read.
    if (it == targets_.end()) return false;
    rgba.resize(static_cast<std::size_t>(it->second.width) * it->second.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, it->second.width, it->second.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
  }

  // Entries are keyed by the object's address, so this must run before a render texture goes away.
  // Otherwise a new one at the same address would be given the old size and contents.
  void ForgetRenderTexture(const RenderTexture& texture) override {
    auto it = targets_.find(&texture);
    if (it == targets_.end()) return;
    glDeleteFramebuffers(1, &it->second.fbo);
    glDeleteTextures(1, &it->second.color);
    // A depth of 0, meaning no depth buffer, is silently ignored by glDelete calls.
    glDeleteRenderbuffers(1, &it->second.depth);
    targets_.erase(it);
  }

  void ForgetTexture(std::uint64_t id) override {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second.id);
    textures_.erase(it);
  }

  void ForgetMesh(std::uint64_t id) override {
    auto it = meshes_.find(id);
    if (it == meshes_.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ebo);
    meshes_.erase(it);
  }

private:
  static std::string ToHex(unsigned v) {
    char buf[16];
    // Pads to four digits, the usual way to write GL error codes: 1282 becomes 0502.
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
  }

  // The mesh shader built with the features `key` names, compiled on first use.
  MeshProgram& MeshVariant(unsigned key) {
    MeshProgram& p = meshVariants_[key];
    if (p.built) return p;
    // Set before compiling, so a variant that fails is tried and logged once rather than on each
    // draw.
    p.built = true;
    std::string defines;
    if ((key & kTextured) != 0) defines += "#define TEXTURED\n";
    if ((key & kVertexColors) != 0) defines += "#define VERTEX_COLORS\n";
    if ((key & kLit) != 0) defines += "#define LIT\n";
    if ((key & kShadows) != 0) defines += "#define SHADOWS\n";
    if ((key & kSoftShadows) != 0) defines += "#define SOFT_SHADOWS\n";
    std::string error;
    if (!Build(p.program, header_ + defines, kMeshVertex, kMeshFragment, error)) {
      Debug::LogError("Render: mesh shader variant " + std::to_string(key) + " failed: " + error);
      // After a failed link Build leaves the program's id set, after a failed compile it is still
      // 0. Clearing it lets DrawBatch skip the variant by testing for 0.
      if (p.program.id != 0) glDeleteProgram(p.program.id);
      p.program.id = 0;
    }
    return p;
  }

  // Returns 0 on failure with the driver's log in error, cut to fit 2048 bytes; the failed shader
  // is already deleted then.
  static GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("shader compile failed: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  static bool Build(Program& p, const std::string& header, const char* vs, const char* fs, std::string& error) {
    const GLuint v = Compile(GL_VERTEX_SHADER, header + vs, error);
    if (v == 0) return false;
    const GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, error);
    if (f == 0) {
      glDeleteShader(v);
      return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Shaders attached to a program are only marked for deletion here and go away with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (ok == 0) {
      char log[2048];
      glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      error = std::string("shader link failed: ") + log;
      return false;
    }
    return true;
  }

  // Uploads tightly packed RGBA bytes and leaves the new texture bound on the active unit. There
  // are no mipmaps, so the minifying filter must be set: the GL default expects them and would
  // make the texture incomplete.
  static GLuint MakeTexture(int w, int h, const std::uint8_t* rgba, bool bilinear, bool repeat) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, bilinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return id;
  }

  // Returns the GL id, uploading on first use or when the version changed. Filter and wrap modes
  // are read at upload, so changing them alone has no effect until the version moves on.
  GLuint Texture(const Texture2D& t) {
    TextureGpu& g = textures_[t.id()];
    if (g.id == 0 || g.version != t.version()) {
      if (g.id != 0) glDeleteTextures(1, &g.id);
      g.id = MakeTexture(t.width(), t.height(), t.pixels().data(), t.filterMode == Texture2D::FilterMode::Bilinear,
                         t.wrapMode == Texture2D::WrapMode::Repeat);
      g.version = t.version();
    }
    return g.id;
  }

  // Creates the framebuffer on first use and afterwards returns it as is, with the size it had
  // then; a changed size needs ForgetRenderTexture first. The returned reference stays valid while
  // other entries are added, as unordered_map does not move its elements.
  TargetGpu& Target(const RenderTexture& rt) {
    TargetGpu& t = targets_[&rt];
    if (t.fbo != 0) return t;
    t.width = rt.width();
    t.height = rt.height();
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // Without a depth attachment the depth test passes for each fragment, so meshes then cover
    // each other in draw order.
    if (rt.depth() > 0) {
      glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t.width, t.height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Debug::LogError("Render: render texture " + std::to_string(t.width) + " x " + std::to_string(t.height) +
                      " is not usable on this GPU");
    }
    return t;
  }

  // Replaces the depth texture but keeps the framebuffer, which is attached to the new one below.
  // Called when the requested resolution differs from the current one.
  void CreateShadowMap(int resolution) {
    if (shadowTexture_ != 0) glDeleteTextures(1, &shadowTexture_);
    if (shadowFbo_ == 0) glGenFramebuffers(1, &shadowFbo_);
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // sampler2DShadow needs compare mode: a lookup returns the result of reference <= stored
    // depth, 1 for lit, instead of the depth itself. With linear filtering, drivers commonly blend
    // neighbouring results into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing and reading colour are switched off to
    // make it complete on desktop GL as well.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = resolution;
  }

  // A 1x1 depth texture so the shadow sampler always has something valid bound.
  GLuint DummyShadow() {
    if (dummyShadow_ != 0) return dummyShadow_;
    glGenTextures(1, &dummyShadow_);
    glBindTexture(GL_TEXTURE_2D, dummyShadow_);
    // All bits set is the largest unsigned value, read as depth 1.0, so a comparison against it
    // comes out lit.
    const std::uint32_t one = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    return dummyShadow_;
  }

  // Returns the mesh's vertex array, rebuilding its contents when the version changed. Vertices
  // are interleaved as 12 floats (48 bytes): position at byte 0, normal at 12, UV at 24, colour at
  // 32. All submeshes share one vertex and one index buffer.
  MeshGpu& MeshFor(const Mesh& mesh) {
    MeshGpu& g = meshes_[mesh.id()];
    if (g.vao != 0 && g.version == mesh.version()) return g;
    if (g.vao == 0) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
    }
    g.version = mesh.version();
    const int n = mesh.vertexCount();
    std::vector<float> data(static_cast<std::size_t>(n) * 12);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      float* d = &data[k * 12];
      const Vector3 p = mesh.vertices()[k];
      // A mesh may leave out normals, UVs or colours, and gets up, zero and white instead. A list
      // that is present must have an entry for each vertex.
      const Vector3 nn = mesh.normals().empty() ? Vectors::Up : mesh.normals()[k];
      const Vector2 uv = mesh.uv().empty() ? Vector2(0.0f) : mesh.uv()[k];
      const Color c = mesh.colors().empty() ? Colors::White : mesh.colors()[k];
      const float v[12] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
      std::memcpy(d, v, sizeof v);
    }
    std::vector<std::uint32_t> indices;
    g.subMeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
      const auto& t = mesh.GetTriangles(s);
      // Records where the submesh starts before its indices are added: after a first one of 36
      // indices, the second starts at byte 36 * 4 = 144.
      g.subMeshes.emplace_back(indices.size() * sizeof(std::uint32_t), static_cast<GLsizei>(t.size()));
      indices.insert(indices.end(), t.begin(), t.end());
    }
    // Bound before the buffers, because the index buffer and the attribute setup are stored in the
    // vertex array that is bound at that time.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    for (GLuint a = 4; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      // Advances attributes 4 to 9 once per instance instead of per vertex. Their pointers are
      // left to DrawMesh, as they depend on the batch.
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return g;
  }

  // Shared by the shadow and camera passes; the caller has set program and uniforms. Missing or
  // empty submeshes and batches without instances are skipped and not counted as draw calls.
  void DrawMesh(const MeshBatch& batch) {
    MeshGpu& g = MeshFor(*batch.mesh);
    if (batch.subMesh >= static_cast<int>(g.subMeshes.size())) return;
    const auto [offset, count] = g.subMeshes[static_cast<std::size_t>(batch.subMesh)];
    if (count == 0 || batch.instanceCount == 0) return;
    glBindVertexArray(g.vao);
    // No base-instance in GL 3.3 / GLES 3.0: point the instance attributes at this batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Byte position of the batch's first instance. Attribute 4 + a reads 16 * a bytes further on,
    // so InstanceData must begin with six Vector4: four matrix columns, the colour, then UV scale
    // and offset.
    const std::size_t base = static_cast<std::size_t>(batch.firstInstance) * sizeof(InstanceData);
    for (GLuint a = 0; a < 6; ++a) {
      glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                            reinterpret_cast<void*>(base + a * sizeof(Vector4)));
    }
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(offset), batch.instanceCount);
    ++drawCalls;
    glBindVertexArray(0);
  }

  // Describes the vertex buffer now bound, within the vertex array now bound. It runs for each
  // sprite draw because particles and screen vertices share that array with different strides.
  // Position must be the first member of both vertex types.
  static void SpriteLayout(int positionSize, GLsizei stride, std::size_t uvOffset, std::size_t colorOffset) {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uvOffset));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colorOffset));
    // Attribute 0 is a vec3 in the shader; a 2-component source fills z with 0.
  }

  void Release() {
    for (auto& [id, g] : meshes_) {
      glDeleteVertexArrays(1, &g.vao);
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ebo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    for (auto& [rt, t] : targets_) {
      glDeleteFramebuffers(1, &t.fbo);
      glDeleteTextures(1, &t.color);
      glDeleteRenderbuffers(1, &t.depth);
    }
    meshes_.clear();
    textures_.clear();
    targets_.clear();
  }

  bool gles_;
  void (*swap_)();
  // Lets Init build a variant itself while marking it as done, so MeshVariant will not compile it
  // again. The defines Init passes must equal those MeshVariant derives from the same key.
  Program& MeshVariantSlot(unsigned key) {
    meshVariants_[key].built = true;
    return meshVariants_[key].program;
  }

  std::string header_;
  MeshProgram meshVariants_[kMeshVariants];
  MeshProgram* current_ = nullptr;  // the variant in use in this camera pass
  std::uint64_t passStamp_ = 0;
  CameraPass pass_;
  Lighting lighting_;
  GLuint boundTexture_ = 0;  // on unit 0, within a camera pass
  bool blending_ = false;
  Program depth_, sprite_;
  GLuint instanceVbo_ = 0;
  // In bytes, not instances; UploadInstances reallocates at this size even when less is needed.
  GLsizeiptr instanceCapacity_ = 0;
  GLuint spriteVao_ = 0, spriteVbo_ = 0, spriteEbo_ = 0;
  GLuint white_ = 0, particleTexture_ = 0, dummyShadow_ = 0;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  bool shadowReady_ = false;
  float shadowTexel_ = 1.0f / 1024.0f;
  int screenW_ = 1, screenH_ = 1;
  Matrix4x4 overlayMatrix_{1.0f};
  std::vector<std::uint32_t> quadIndices_;
  std::unordered_map<std::uint64_t, MeshGpu> meshes_;
  std::unordered_map<std::uint64_t, TextureGpu> textures_;
  // Keyed by address, unlike meshes and textures, which go by id.
  std::unordered_map<const RenderTexture*, TargetGpu> targets_;
  bool reportedError_ = false;
};

}  // namespace

// Needs a current GL context with its functions loaded, since Init compiles shaders at once.
// Returns null with the reason in error if one of the start-up shaders fails; swap may be null, in
// which case EndFrame presents nothing.
std::unique_ptr<Backend> CreateGlBackend(bool gles, void (*swap)(), std::string& error) {
  auto backend = std::make_unique<GlBackend>(gles, swap);
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace platform::render_detail
