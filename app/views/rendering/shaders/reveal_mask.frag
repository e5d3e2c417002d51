#version 440
// Shows an element through its reveal clips: inside the iris circle and below the water line.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 boxSize;
    // Below 0: no iris.
    float irisRadius;
    float waveOn;
    // The water line: base, amplitude, phase.
    vec4 wave;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 p = qt_TexCoord0 * boxSize;
    float keep = 1.0;
    // Half a pixel of soft edge on each side of the outline.
    if (irisRadius >= 0.0)
        keep *= clamp(irisRadius - length(p - boxSize * 0.5) + 0.5, 0.0, 1.0);
    if (waveOn > 0.5) {
        float y = wave.x + wave.y * sin(3.0 * 3.14159265358979 * p.x / boxSize.x + wave.z);
        keep *= clamp(p.y - y + 0.5, 0.0, 1.0);
    }
    fragColor = texture(source, qt_TexCoord0) * keep * qt_Opacity;
}
