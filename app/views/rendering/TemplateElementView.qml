// One template element in its resting state, filling the box its parent gives it: the view of its kind, then
// the element's own blur, flips, rotation and opacity. Each kind has one view; kinds whose views are still to
// come draw a placeholder box.
import QtQuick
import Qt5Compat.GraphicalEffects
import LaSorel

Item {
    id: elementView

    // The element's description (TemplateLayerItem's "view"): its "view" names the kind's view.
    property var view: ({})
    property real unit: 1
    // Reveal fraction and mode of a typing animation, and the time given to an effect (null in still renders).
    property real typed: 1
    property int typeMode: 0
    property var effectMs: null
    // A still render (thumbnails, previews): pictures decode small and videos show their still.
    property bool still: false
    // Videos play (live outputs only) and may sound (the output allows video sound).
    property bool playVideo: false
    property bool videoSound: true

    // The view is a single picture, so an opacity needs no layer of its own; a text or icon on a decorated box
    // is two.
    readonly property bool flat: !view.backdrop && (kindView.item ? !!kindView.item.flat : true)
    readonly property real restingOpacity: view.opacity === undefined ? 1 : Math.max(0, Math.min(1, view.opacity))
    // A glass element's pane fades its backdrop by the element's opacity; its drawing inside carries that opacity.
    readonly property bool glassy: !!view.glassy

    readonly property var kindViews: ({
        "box": shapeView,
        "shape": shapeView,
        "line": shapeView,
        "text": textView,
        "zone": zoneView,
        "image": imageView,
        "video": videoView,
        "icon": iconView,
        "effect": effectView,
        "stars": starsView,
        "liquid": liquidView,
        "spectrum": spectrumView,
        "placeholder": placeholderView
    })

    // fadedElement: the element is faded as one picture, never child by child.
    Item {
        id: faded
        anchors.fill: parent
        opacity: elementView.glassy ? 1 : elementView.restingOpacity
        visible: elementView.glassy || elementView.restingOpacity > 0
        layer.enabled: !elementView.glassy && elementView.restingOpacity < 1 && !elementView.flat
        transform: [
            Scale {
                origin.x: elementView.width / 2
                origin.y: elementView.height / 2
                xScale: elementView.view.flipH ? -1 : 1
                yScale: elementView.view.flipV ? -1 : 1
            },
            Rotation {
                origin.x: elementView.width / 2
                origin.y: elementView.height / 2
                angle: elementView.view.rotation || 0
            }
        ]

        Loader {
            id: glassFrame
            anchors.fill: parent
            active: elementView.glassy
            sourceComponent: LiquidGlass {
                objectName: "liquidGlass"
                blur: elementView.view.glass || 0
                liquid: elementView.view.liquid || 0
                radius: elementView.view.radius || 0
                oval: elementView.view.type === "ellipse"
                unit: elementView.unit
                elementOpacity: elementView.restingOpacity
            }
        }

        Loader {
            id: kindView
            parent: glassFrame.item ? glassFrame.item.contentItem : faded
            anchors.fill: parent
            opacity: elementView.glassy ? elementView.restingOpacity : 1
            sourceComponent: elementView.kindViews[elementView.view.view] || placeholderView
            layer.enabled: (elementView.view.blur || 0) > 0
            layer.effect: GaussianBlur {
                deviation: elementView.view.blur || 0
                radius: Math.min(Math.ceil((elementView.view.blur || 0) * 2.5), 64)
                samples: 2 * radius + 1
                transparentBorder: true
            }

            // The decorated box a text or an icon stands on, under the kind's view.
            Loader {
                z: -1
                anchors.fill: parent
                active: !!elementView.view.backdrop
                sourceComponent: Item {
                    ShapeElement {
                        objectName: "elementBackdrop"
                        x: -margin
                        y: -margin
                        width: parent.width + 2 * margin
                        height: parent.height + 2 * margin
                        element: elementView.view.backdrop
                        unit: elementView.unit
                    }
                }
            }
        }
    }

    Component {
        id: shapeView
        Item {
            readonly property bool flat: true
            ShapeElement {
                objectName: "shapeElement"
                x: -margin
                y: -margin
                width: parent.width + 2 * margin
                height: parent.height + 2 * margin
                element: elementView.view.element
                unit: elementView.unit
            }
        }
    }

    Component {
        id: textView
        TextElement {
            view: elementView.view
            unit: elementView.unit
            typed: elementView.typed
            typeMode: elementView.typeMode
            still: elementView.still
        }
    }

    Component {
        id: zoneView
        Item {
            // The zone's text, its bars, shadows and outline are one picture.
            readonly property bool flat: true
            ProjectedText {
                objectName: "projectedText"
                anchors.fill: parent
                anchors.margins: (elementView.view.padding || 0) * elementView.unit
                visible: !!elementView.view.content
                settings: elementView.view.zoneSettings
                content: elementView.view.content || null
                textScale: elementView.unit
                textCase: elementView.view.textCase || "none"
                letterSpacing: elementView.view.letterSpacing || 0
                maxSize: (elementView.view.maxSize || 0) * elementView.unit
                element: elementView.view.element
            }
        }
    }

    Component {
        id: imageView
        RoundedCorners {
            readonly property bool flat: true
            radius: (elementView.view.radius || 0) * elementView.unit
            ImageElement {
                anchors.fill: parent
                view: elementView.view
                unit: elementView.unit
                still: elementView.still
            }
        }
    }

    Component {
        id: videoView
        RoundedCorners {
            readonly property bool flat: radius > 0 || (video.item ? !!video.item.flat : true)
            radius: (elementView.view.radius || 0) * elementView.unit
            Loader {
                id: video
                anchors.fill: parent
                // A video without a file shows its placeholder, even where videos play.
                sourceComponent: elementView.playVideo && !elementView.still && !!elementView.view.imagePath
                                 ? playingVideo : videoStill
                Component {
                    id: playingVideo
                    VideoElement {
                        view: elementView.view
                        unit: elementView.unit
                        sound: elementView.videoSound
                    }
                }
                Component {
                    id: videoStill
                    VideoStill {
                        view: elementView.view
                        unit: elementView.unit
                    }
                }
            }
        }
    }

    Component {
        id: iconView
        IconElement {
            view: elementView.view
            unit: elementView.unit
        }
    }

    Component {
        id: effectView
        Item {
            readonly property bool flat: true
            EffectElement {
                objectName: "effectElement"
                anchors.fill: parent
                element: elementView.view.element
                effectMs: elementView.effectMs
                unit: elementView.unit
            }
        }
    }

    Component {
        id: starsView
        Item {
            readonly property bool flat: true
            StarField {
                objectName: "effectElement"
                anchors.fill: parent
                element: elementView.view.element
                effectMs: elementView.effectMs
                unit: elementView.unit
            }
        }
    }

    Component {
        id: liquidView
        Item {
            readonly property bool flat: true
            LiquidField {
                objectName: "effectElement"
                anchors.fill: parent
                element: elementView.view.element
                effectMs: elementView.effectMs
                unit: elementView.unit
            }
        }
    }

    Component {
        id: spectrumView
        SpectrumBox {
            readonly property bool flat: true
            objectName: "spectrumBox"
            style: elementView.view.spectrumStyle || "barres"
            colors: elementView.view.colors || []
            clock: elementView.view.clock ?? null
            demo: !!elementView.view.demo
            still: !!elementView.view.still || elementView.still
        }
    }

    Component {
        id: placeholderView
        ElementPlaceholder {
            kind: elementView.view.type || ""
            unit: elementView.unit
        }
    }
}
