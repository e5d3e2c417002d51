// One text layer of the projection screen: holds the present template under its switch key and the templates
// still leaving. A new key makes the present template leave (and play its exit) while the new one enters with
// the layer's transition; an unchanged key updates the present template in place. So does a new key with nothing
// to animate across (the same template, shown, with an instant transition): the template layer then shows its
// new content afresh in the views it already has. A template that has left stays hidden as a spare, and the next
// new key refills its views instead of building a holder (a cross-fade at every slide).
import QtQuick
import LaSorel

Item {
    id: layerSwitch

    // The layer's plan (key, timing, visual, elements), or null when the screen does not show the layer.
    property var plan: null
    // Templates play their motions and exits.
    property bool animate: true
    // Video elements play, with sound when the output allows it.
    property bool playVideo: false
    property bool videoSound: true
    property Item present: null
    property string presentKey: ""
    // Children in the stack: the leaving ones beneath, the present one on top.
    property int holders: 0
    property int stackOrder: 0
    // The last holder whose template left, hidden; never one of glass.
    property Item spare: null

    function update() {
        if (!plan) {
            for (let i = children.length - 1; i >= 0; --i)
                if (children[i].isHolder)
                    children[i].destroy()
            if (spare)
                spare.destroy()
            spare = null
            present = null
            presentKey = ""
            return
        }
        if (present && plan.key === presentKey) {
            present.plan = plan
            return
        }
        if (present && cutsInPlace(present.plan, plan)) {
            for (let i = 0; i < children.length; ++i)
                if (children[i].isHolder && children[i].leaving)
                    children[i].leave(plan)
            presentKey = plan.key
            present.plan = plan
            present.enter(true)
            return
        }
        const first = present === null && holders === 0
        for (let i = 0; i < children.length; ++i)
            if (children[i].isHolder && !children[i].leaving)
                children[i].leave(plan)
        presentKey = plan.key
        present = takeSpare(plan) || holder.createObject(layerSwitch, { plan: plan, z: ++stackOrder })
        present.enter(first)
    }

    // The spare, holding `next` from its start as a new holder would; none when it last showed the same key,
    // since its template's time would go on where it stood.
    function takeSpare(next) {
        const h = spare
        spare = null
        if (!h)
            return null
        if (h.plan.key === next.key || next.glass) {
            h.destroy()
            return null
        }
        h.reuse(next, ++stackOrder)
        return h
    }

    function retire(h) {
        if (spare || h.plan.glass) {
            h.destroy()
            return
        }
        h.retire()
        spare = h
    }

    function cutsInPlace(shown, next) {
        return shown.visible && next.visible && shown.template === next.template && shown.glass === next.glass
            && next.enterMs <= 0 && next.leaveMs <= 0
    }

    onPlanChanged: update()
    Component.onCompleted: update()

    Component {
        id: holder

        Item {
            id: h
            // A spare is no holder of the stack until it holds a template again.
            readonly property bool isHolder: !retired
            property bool retired: false
            property var plan
            // The look of the transition now running (the newest plan's, also for leaving children).
            property var visual: plan
            property real t: 0
            property bool leaving: false
            property bool exiting: false
            readonly property real eased: t
            readonly property real fadeAmount: visual.fade === "linear" ? eased
                : visual.fade === "secondHalf" ? Math.min(1, Math.max(0, (eased - 0.5) * 2)) : 1
            readonly property real zoom: visual.scaleFrom + (1 - visual.scaleFrom) * eased
            // While it fades, slides or zooms, a template whose parts overlap moves as one picture: a text over
            // a filled box never shows the box through it.
            readonly property bool crossing: (entering.running || departing.running) && plan.onePicture !== false
                && (visual.fade !== "none" || visual.dx !== 0 || visual.dy !== 0 || visual.scaleFrom !== 1)

            width: layerSwitch.width
            height: layerSwitch.height
            visible: !retired
            // A template holding glass fades through its glass fade, never through an opacity layer.
            opacity: h.plan.glass ? 1 : fadeAmount
            layer.enabled: crossing && !h.plan.glass
            transform: [
                Scale {
                    origin.x: h.width / 2
                    origin.y: h.height / 2
                    xScale: h.zoom
                    yScale: h.zoom
                },
                Translate {
                    x: h.visual.dx * (1 - h.eased) * layerSwitch.width / 1920
                    y: h.visual.dy * (1 - h.eased) * layerSwitch.width / 1920
                }
            ]

            Component.onCompleted: layerSwitch.holders++
            Component.onDestruction: if (!retired) layerSwitch.holders--

            GlassFadeIn {
                anchors.fill: parent
                value: h.plan.glass ? h.fadeAmount : 1

                TemplateLayer {
                    anchors.fill: parent
                    visible: !!h.plan.visible
                    scene: h.plan.visible ? h.plan.scene : null
                    animate: layerSwitch.animate
                    exiting: h.exiting
                    // A spare's videos stop.
                    playVideo: layerSwitch.playVideo && !h.retired
                    videoSound: layerSwitch.videoSound
                }
            }

            NumberAnimation {
                id: entering
                target: h
                property: "t"
                to: 1
                easing.type: Easing.Bezier
            }
            NumberAnimation {
                id: departing
                target: h
                property: "t"
                to: 0
                easing.type: Easing.Bezier
                onFinished: layerSwitch.retire(h)
            }

            function enter(first) {
                if (first || plan.enterMs <= 0) {
                    entering.stop()
                    t = 1
                    return
                }
                entering.duration = plan.enterMs
                entering.easing.bezierCurve = plan.enterCurve
                entering.start()
            }

            function retire() {
                entering.stop()
                departing.stop()
                retired = true
                layerSwitch.holders--
            }

            // Takes `next` as a new holder at `order` would: not leaving, its template shown afresh (not exiting
            // first, then the new scene, so that its time starts again).
            function reuse(next, order) {
                exiting = false
                leaving = false
                visual = Qt.binding(function() { return h.plan })
                plan = next
                t = 0
                z = order
                retired = false
                layerSwitch.holders++
            }

            function leave(next) {
                entering.stop()
                leaving = true
                exiting = true
                visual = next
                if (next.leaveMs <= 0 || t <= 0) {
                    layerSwitch.retire(h)
                    return
                }
                departing.duration = next.leaveMs
                departing.easing.bezierCurve = next.leaveCurve
                departing.start()
            }
        }
    }
}
