// The lighting's console settings, apart from the light object so that a
// file that only reads a switch (most often "lightEnable") needs neither the
// object nor the device.
#pragma once

#include "engine/core/tarvik_math.h"

// Console entries of the lighting ("normalMappingEnable" and
// "defaultShadowColor" belong to the render core).
extern bool g_lightDebug;                    // "lightDebug", 0
extern bool g_shadowSaveTextures;            // "shadowSaveTextures", 0
extern bool g_lightPixelRoundingEnable;      // "lightPixelRoundingEnable", 1
extern bool g_lightEnable;                   // "lightEnable", 1
extern bool g_visionPassEnable;              // "visionPassEnable", 0
extern bool g_shadowEnable;                  // "shadowEnable", 1
extern bool g_emissiveLightEnable;           // "emissiveLightEnable", 1
extern bool g_backgroundLightEnable;         // "backgroundLightEnable", 1
extern int g_maxDynamicLights;               // "maxDynamicLights", 32
extern int g_maxSimpleLights;                // "maxSimpleLights", 128
extern int g_emissiveBlurPassCount;          // "emissiveBlurPassCount", 3
extern int g_backgroundLightPassCount;       // "backgroundLightPassCount", 10
extern float g_lightAlphaScale;              // "lightAlphaScale", 1
extern float g_lightHaloAlpha;               // "lightHaloAlpha", 0.4
extern float g_lightTextureSize;             // "lightTextureSize", 256
extern float g_shadowMapTextureSize;         // "shadowMapTextureSize", 1024
extern float g_shadowMapScale;               // "shadowMapScale", 3
extern float g_lightCullScale;               // "lightCullScale", 1
extern float g_defaultLightRadius;           // "defaultLightRadius", 100
extern float g_visionRadius;                 // "visionRadius", 150
extern float g_visionOverbrightRadius;       // "visionOverbrightRadius", 5
extern float g_visionSoftening;              // "visionSoftening", 0.8
extern float g_visionCastScale;              // "visionCastScale", 1.6
extern float g_shadowSoftening;              // "shadowSoftening", 0.1
extern float g_shadowCastScale;              // "shadowCastScale", 2
extern float g_shadowLightHeightDefault;     // "shadowLightHeightDefault", 40
extern float g_emissiveBlurAlpha;            // "emissiveBlurAlpha", 0.3
extern float g_emissiveBlurSize;             // "emissiveBlurSize", 1
extern float g_emissiveTextureSize;          // "emissiveTextureSize", 512
extern float g_backgroundLightSoftening;     // "backgroundLightSoftening", 0.1
extern float g_backgroundLightCastScale;     // "backgroundLightCastScale", 2
extern float g_backgroundLightBlurAlpha;     // "backgroundLightBlurAlpha", 0.25
extern float g_backgroundLightBlurSize;      // "backgroundLightBlurSize", 0.005
extern float g_backgroundLightHeight;        // "backgroundLightHeight", 0.5
extern float g_backgroundLightRedrawAlpha;   // "backgroundLightRedrawAlpha", 0
extern float g_finalLightTextureSize;        // "finalLightTextureSize", 0
extern float g_finalLightTextureCameraScale; // "finalLightTextureCameraScale", 1.2
extern Color g_ambientLightColor;            // "ambientLightColor", (0, 0, 0, 1)
extern Color g_emissiveBackgroundColor;      // "emissiveBackgroundColor", (1, 1, 1, 1)
extern Color g_backgroundLightColor;         // "backgroundLightColor", (1, 1, 1, 0.8)
extern Vector2 g_backgroundLightDirection;   // "backgroundLightDirection", (-1, -1)
