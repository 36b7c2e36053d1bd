"""The catalogue: its cars' prefabs (driving and garage forms), their tuning options and materials."""
# Run from anywhere: python3 tools/content/cars.py. Writes content/resources/Cars/<Name>.json (driving)
# and <Name>Garage.json (the show car), content/resources/Materials/Cars/*.json, the paint mask
# texture and content/resources/Content/Content.json, the same bytes every run.
#
# Each car's root is tagged "Player" and sits on PLAYER_LAYER with its collider: the levels' pick-ups,
# drowning zone and turn-signal zones mask that layer, and the fuel pumps look for the tag. Metres;
# z forward, y up, x to the right; the driver sits on the left.
import json, math, os, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_hud import _png  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
R = os.path.join(REPO, 'content', 'resources') + '/'
PLAYER_LAYER = 8
TUNING_LAYER = 9  # spoilers, hoods and the other swappable parts
def mat(path, shader='Standard', color=None, floats=None, emission=None, queue=None, colors=None, textures=None):
    f={'shader':shader}
    cols={}
    if color: cols['_Color']=color
    if emission: cols['_EmissionColor']=emission
    if colors: cols.update(colors)
    if cols: f['colors']=cols
    if floats: f['floats']=floats
    if textures: f['textures']=textures
    if queue is not None: f['renderQueue']=queue
    p=R+'Materials/'+path+'.json'
    os.makedirs(os.path.dirname(p),exist_ok=True)
    with open(p,'w') as out:
        json.dump({'asset':'Material','fields':f},out,indent=1)
    return 'Materials/'+path
spec='Standard (Specular setup)'
M={}
M['glass']=mat('Cars/Glass',spec,[0.1,0.14,0.2,1],{'_Glossiness':0.95})
M['tyre']=mat('Cars/Tyre','Standard',[0.07,0.07,0.075,1],{'_Glossiness':0.15})
M['rim']=mat('Cars/Rim','Standard',[0.72,0.74,0.78,1],{'_Glossiness':0.75,'_Metallic':0.8})
M['trim']=mat('Cars/Trim','Standard',[0.1,0.1,0.11,1],{'_Glossiness':0.3})
M['headOff']=mat('Cars/HeadLamp','Standard',[0.9,0.92,0.95,1],{'_Glossiness':0.9},[0.35,0.35,0.33,1])
M['tailOff']=mat('Cars/TailLamp','Standard',[0.45,0.04,0.04,1],{'_Glossiness':0.8},[0.15,0.0,0.0,1])
M['beam']=mat('Cars/LampBeam','Standard',[1,1,0.95,1],None,[1.6,1.6,1.5,1])
M['brake']=mat('Cars/LampBrake','Standard',[1,0.1,0.08,1],None,[1.8,0.1,0.05,1])
M['indicator']=mat('Cars/LampIndicator','Standard',[1,0.55,0.05,1],None,[1.8,0.8,0.05,1])
M['reverse']=mat('Cars/LampReverse','Standard',[1,1,1,1],None,[1.4,1.4,1.4,1])

def shape(kind, **kw):
    return {'type':'ShapeMesh','fields':dict(shape=kind,**kw)}
def rend(*mats, shadows=True):
    return {'type':'MeshRenderer','fields':{'materials':list(mats),'castShadows':shadows}}
def car_lights(name):
    # The car's state works its lamps (CarLights follows the CarController beside it): each lamp
    # below is a glow object shown while lit; the indicators blink 0.7 s cycles.
    lamp=lambda n: '/%s/Lamps/%s'%(name,n)
    return {'type':'CarLights','fields':{'delay':0.7,
        'frontLeftLightSprite':lamp('IndicatorLeftFront'),'backLeftLightSprite':lamp('IndicatorLeftRear'),
        'frontRightLightSprite':lamp('IndicatorRightFront'),'backRightLightSprite':lamp('IndicatorRightRear'),
        'spotlight1':lamp('HighBeamLeft'),'spotlight2':lamp('HighBeamRight'),
        'stopLightSprite':[lamp('BrakeLightLeft'),lamp('BrakeLightRight')],'rearLightSprite':[lamp('ReverseLight')]}}

def dipped_beams(x, y, z):
    # Two spot lights ahead of the head lamps, tipped onto the road; they light themselves at dusk.
    return [{'name':'DippedBeam'+side,'position':[round(s*x,3),y,round(z,3)],'euler':[9,0,0],'components':[
        {'type':'Light','fields':{'type':0,'color':[1,0.95,0.85,1],'intensity':0,'range':30,'spotAngle':64}},
        {'type':'NightLamp','fields':{'nightIntensity':20.0}}]} for side,s in (('Left',-1),('Right',1))]

def box(name,pos,size,m,active=True,shadows=False):
    o={'name':name,'position':pos,'components':[shape('box',size=size),rend(m,shadows=shadows)]}
    if not active: o['active']=False
    return o

def arch(zc, yc, a, steps=7):
    # over the wheel, from the rear of the arch to its front
    pts=[]
    for i in range(steps+1):
        t=math.radians(172-164*i/steps)
        pts.append([zc+a*math.cos(t), yc+a*math.sin(t)])
    return pts

# ---- what the driving session needs on a car ---------------------------------------------------
M['beaconOn']=mat('Cars/BeaconOn','Standard',[0.25,0.45,1,1],{'_Glossiness':0.9},[0.6,1.2,3.0,1])
M['beaconOff']=mat('Cars/BeaconOff','Standard',[0.12,0.16,0.3,1],{'_Glossiness':0.9})
M['gauge']=mat('Cars/GaugeFace','Standard',[0.05,0.05,0.06,1],{'_Glossiness':0.4},[0.03,0.03,0.035,1])
M['skin']=mat('Cars/DriverSkin','Standard',[0.86,0.66,0.52,1],{'_Glossiness':0.25})
M['shirt']=mat('Cars/DriverShirt','Standard',[0.2,0.32,0.5,1],{'_Glossiness':0.15})
M['hair']=mat('Cars/DriverHair','Standard',[0.16,0.11,0.08,1],{'_Glossiness':0.2})

def r3(v):
    return [round(x,3) for x in v]

def node(name,pos=None,euler=None,comps=None,children=None,active=True):
    o={'name':name}
    if pos is not None: o['position']=r3(pos)
    if euler is not None: o['euler']=r3(euler)
    if comps: o['components']=comps
    if children: o['children']=children
    if not active: o['active']=False
    return o

def cabin(c):
    """Where the driver's eyes are and where the dash and the wheel go, from the body's outline."""
    eye=[-0.36, c['roof']-0.25, c['ws']-0.75]
    # Low enough that the rim's top sits under the road ahead, far enough for the near plane.
    wheel=[eye[0], eye[1]-0.19, eye[2]+0.48]
    return eye, wheel

def horn_and_siren(name, c):
    """The horn at the front and the roof beacon, hidden until the siren power-up mounts it."""
    roof=c['roof']+0.02+c.get('barH',0)  # a roof light bar lifts the beacon's mounts
    mid=(c['roofF']+c['roofR'])/2
    mounts=[node('Roof%d'%i,[x,roof+0.06,z]) for i,(x,z) in enumerate(((0,mid),(-0.3,mid-0.15),(0.3,mid-0.15)))]
    beacon=node('Beacon',[0,roof+0.06,mid],comps=[
        shape('box',size=[0.62,0.1,0.2]),rend(M['beaconOff'],shadows=False),
        {'type':'Light','fields':{'type':2,'color':[0.35,0.55,1,1],'intensity':0,'range':14}},
        {'type':'AudioSource','fields':{'clip':'Sounds/siren','loop':True,'playOnAwake':False,'spatialBlend':0.6,'minDistance':6}},
        {'type':'Blinker','enabled':False,'fields':{'blinkOn':M['beaconOn'],'blinkOff':M['beaconOff'],'light':'/%s/Siren/Beacon'%name,
                                                    'sirenClip':'Sounds/siren','interval':0.3,'lightIntensity':3}}],
        active=False)
    siren=node('Siren',comps=[{'type':'Siren','fields':{'siren':'/%s/Siren/Beacon'%name,
                                                        'spawnPositons':['/%s/Siren/Mounts/%s'%(name,m['name']) for m in mounts]}}],
               children=[beacon,node('Mounts',children=mounts)])
    horn=node('Horn',[0,c['lampY'],c['L']/2-0.1],comps=[
        {'type':'AudioSource','fields':{'clip':'Sounds/horn','loop':False,'playOnAwake':False,'spatialBlend':0.3,'minDistance':8}},
        {'type':'Horn','fields':{'defaultHorn':'Sounds/horn'}}])
    return [horn,siren]

def interior(name, c):
    """The dash with its two gauges and the steering wheel, seen only from the driver's seat."""
    eye,wc=cabin(c)
    W=c['W']
    dz=c['ws']-0.12
    dash=node('Dash',[0,c['belt']-0.11,dz],comps=[shape('box',size=[W-0.24,0.2,0.24]),rend(M['trim'],shadows=False)])
    gauges=[]
    face=c['ws']-0.245
    for gname,dx in (('RevGauge',-0.1),('SpeedGauge',0.1)):
        gauges.append(node(gname,[eye[0]+dx,c['belt']-0.1,face],children=[
            node('Face',comps=[shape('cylinder',radius=0.065,height=0.01,segments=20),rend(M['gauge'],shadows=False)],euler=[90,0,0]),
            node('Needle',[0,0,-0.008],children=[
                node('Mesh',[0,0.025,0],comps=[shape('box',size=[0.008,0.05,0.004]),rend(M['indicator'],shadows=False)])])]))
    # A rim of short bars round the wheel's centre, in the wheel's own x-y plane (z points at the dash).
    R=0.17
    rim=[]
    for i in range(12):
        a=2*math.pi*i/12
        rim.append(node('Rim%d'%i,[R*math.cos(a),R*math.sin(a),0],[0,0,math.degrees(a)],
                        comps=[shape('box',size=[0.03,0.095,0.03]),rend(M['trim'],shadows=False)]))
    rim.append(node('Hub',comps=[shape('box',size=[0.09,0.07,0.04]),rend(M['trim'],shadows=False)]))
    rim.append(node('Spoke',[0,-0.08,0],comps=[shape('box',size=[0.04,0.16,0.025]),rend(M['trim'],shadows=False)]))
    rim.append(node('Bar',[0,0,0],comps=[shape('box',size=[0.34,0.035,0.025]),rend(M['trim'],shadows=False)]))
    # The hands' grip poses round the rim, by clock position; the default ones at a quarter to three.
    def grip(n,deg):
        a=math.radians(deg)
        return node(n,[R*math.cos(a),R*math.sin(a),-0.02],[0,0,deg])
    grips=[grip('RightHandTarget',0),grip('RightGrip2',-55),grip('RightGrip3',-100),grip('RightGrip4',55),grip('RightGrip5',100),
           grip('LeftHandTarget',180),grip('LeftGrip2',235),grip('LeftGrip3',280),grip('LeftGrip4',125),grip('LeftGrip5',80)]
    wheel=node('SteeringWheel',wc,[-24,0,0],children=rim+grips)
    column=node('Column',[wc[0],wc[1]-0.06,(wc[2]+dz)/2+0.02],[-24,0,0],
                comps=[shape('box',size=[0.05,0.05,0.22]),rend(M['trim'],shadows=False)])
    dashboard={'type':'Dashboard','fields':{
        'tahometer':{'transform':'/%s/Interior/RevGauge/Needle'%name,'minAngle':-120,'maxAngle':120},
        'speedometer':{'transform':'/%s/Interior/SpeedGauge/Needle'%name,'minAngle':-120,'maxAngle':120},
        'barometer':{'minAngle':0,'maxAngle':180},'speedMultiplier':1}}
    return node('Interior',children=[dash]+gauges+[column,wheel]), dashboard

def driver(name, c):
    """A low-poly driver: torso, head and two arms whose hands the animator puts on the wheel."""
    eye,wc=cabin(c)
    x,y,z=eye
    shoulder=y-0.24
    def arm(side,sx):
        s='.'+side
        return node('UpperArm'+s,[sx,shoulder,z-0.02],children=[
            node('Mesh',[0,-0.03,0.13],[-12,0,0],comps=[shape('box',size=[0.09,0.09,0.28]),rend(M['shirt'],shadows=False)]),
            node('Forearm'+s,[0,-0.06,0.27],children=[
                node('Mesh',[0,0.03,0.13],[12,0,0],comps=[shape('box',size=[0.07,0.07,0.27]),rend(M['skin'],shadows=False)]),
                node('Hand'+s,[0,0.06,0.26],children=[
                    node('Mesh',[0,0,0.04],comps=[shape('roundedBox',size=[0.06,0.09,0.1],edgeRadius=0.02,segments=2),
                                                  rend(M['skin'],shadows=False)])])])])
    wheel='/%s/Interior/SteeringWheel/'%name
    hands={'type':'hands','fields':{
        'ikWeightLeft1':1,'ikWeightRight1':1,
        'leftIkTarget':wheel+'LeftHandTarget','rightIkTarget':wheel+'RightHandTarget',
        'leftIkTarget2':wheel+'LeftGrip2','leftIkTarget3':wheel+'LeftGrip3','leftIkTarget4':wheel+'LeftGrip4','leftIkTarget5':wheel+'LeftGrip5',
        'rightIkTarget2':wheel+'RightGrip2','rightIkTarget3':wheel+'RightGrip3','rightIkTarget4':wheel+'RightGrip4','rightIkTarget5':wheel+'RightGrip5',
        'hintLeft':'/%s/Driver/HintLeft'%name,'hintRight':'/%s/Driver/HintRight'%name}}
    animator={'type':'Animator','fields':{
        'leftArm':{'upperArm':'UpperArm.L','forearm':'Forearm.L','hand':'Hand.L'},
        'rightArm':{'upperArm':'UpperArm.R','forearm':'Forearm.R','hand':'Hand.R'},
        'parameters':[{'name':'rightOpen','type':0,'value':0},{'name':'leftOpen','type':0,'value':0}]}}
    parts=[
        node('Torso',[x,shoulder-0.22,z-0.08],[-8,0,0],comps=[shape('roundedBox',size=[0.42,0.5,0.24],edgeRadius=0.06,segments=2),
                                                          rend(M['shirt'],shadows=False)]),
        node('Head',[x,y+0.01,z-0.06],comps=[shape('roundedBox',size=[0.18,0.22,0.2],edgeRadius=0.07,segments=2),rend(M['skin'],shadows=False)],
             children=[node('Hair',[0,0.09,-0.02],comps=[shape('roundedBox',size=[0.19,0.07,0.2],edgeRadius=0.03,segments=2),
                                                         rend(M['hair'],shadows=False)])]),
        arm('L',x-0.21), arm('R',x+0.21),
        node('HintLeft',[x-0.5,shoulder-0.3,z+0.12]), node('HintRight',[x+0.5,shoulder-0.3,z+0.12])]
    return node('Driver',comps=[animator,hands],children=parts,active=False)

def tyre_smoke(name):
    # One world-space emitter the wheels share: each sliding tyre puffs into it at its contact
    # patch, so the smoke stays on the road behind the car.
    emitter={'type':'ParticleEmitter','fields':{'playOnStart':False,'rate':0,'lifetime':1.6,'lifetimeVariation':0.4,
        'speed':0.8,'speedVariation':0.6,'spread':50,'radius':0.15,'startSize':0.5,
        'sizeOverLife':{'keys':[{'time':0,'value':1,'outTangent':3},{'time':1,'value':4,'inTangent':3}]},
        'colorOverLife':{'colorKeys':[{'time':0,'color':[0.86,0.86,0.86,1]},{'time':1,'color':[0.7,0.7,0.7,1]}],
                         'alphaKeys':[{'time':0,'alpha':0.55},{'time':1,'alpha':0}]},
        'gravity':[0,0.6,0],'drag':1.2,'maxParticles':300}}
    comp={'type':'TyreSmoke','fields':{'smoke':'/%s/TyreSmoke'%name}}
    return comp, node('TyreSmoke',comps=[emitter])

def fuel_tank():
    # Off in the prefab: the level's session switches it on, so the garage's show car burns nothing.
    return {'type':'Gasoline','enabled':False,'fields':{'gasoline':100,'threshold':20,'speedOfUse':0.05,
            'normalLevelColor':[0.3,0.85,0.35,1],'lowLevelColor':[1,0.3,0.2,1]}}

# ---- paint, tint and the tuning options ----------------------------------------------------------
MASKED='Zev/MaskedStandart(Specular setup)'
# The colour-mask look reads its colour through the mask's channels: a mask white all over lets
# a plain colour chosen after it still cover the whole panel (its alpha channel, left clear, adds
# nothing). White also reads right where the renderer samples it in place of the main texture.
PAINT_MASK='Textures/Cars/PaintMask'
M['chrome']=mat('Cars/Chrome','ColorMask/Standard (Specular setup)',[1,1,1,1],{'_Glossiness':0.93},
                colors={'_SpecColor':[0.85,0.85,0.88,1]},textures={'_MaskTex':PAINT_MASK})
M['pearl']=mat('Cars/Pearl','ColorMask/Standard (Specular setup)',[1,1,1,1],{'_Glossiness':0.86},
               colors={'_SpecColor':[0.5,0.46,0.4,1]},textures={'_MaskTex':PAINT_MASK})
# The glass tint: its colour's alpha is the tint strength the tuning sets.
# A faint pane under the tint, so glass tinted to nothing still reads as glass.
M['glassShell']=mat('Cars/GlassShell',spec,[0.55,0.62,0.7,0.22],{'_Glossiness':0.95,'_Mode':3})
M['tint']=mat('Cars/GlassTint',spec,[0.05,0.07,0.1,0.5],{'_Glossiness':0.95,'_Mode':3},colors={'_SpecColor':[0.35,0.35,0.38,1]})
M['plate']=mat('Cars/Plate','Standard',[0.95,0.95,0.9,1],{'_Glossiness':0.35})
M['plateRear']=mat('Cars/PlateRear','Standard',[0.98,0.82,0.2,1],{'_Glossiness':0.35})
M['barRed']=mat('Cars/LightBarRed','Standard',[0.75,0.06,0.05,1],{'_Glossiness':0.9},[0.3,0.02,0.02,1])
M['barBlue']=mat('Cars/LightBarBlue','Standard',[0.08,0.2,0.8,1],{'_Glossiness':0.9},[0.03,0.08,0.35,1])

def write_paint_mask():
    path='textures/cars/paint_mask.png'
    full=os.path.join(REPO,'content',path)
    os.makedirs(os.path.dirname(full),exist_ok=True)
    with open(full,'wb') as f:
        f.write(_png(4,4,lambda x,y:(255,255,255,0)))
    res=R+PAINT_MASK+'.json'
    os.makedirs(os.path.dirname(res),exist_ok=True)
    with open(res,'w') as f:
        json.dump({'asset':'Texture','fields':{'file':path,'filterMode':1,'wrapMode':0}},f,indent=1)
        f.write('\n')

def colour(rgb, lock=0, cost=0, material=None, **more):
    """One selectable colour; lock 1 money, 2 an advert once, 3 hours after the first launch, 5 an advert for a while."""
    o={'color':list(rgb)+[1],'lockType':lock,'cost':cost,'sprite':''}
    if material: o['material']=material
    o.update(more)
    return o

def body_colours(own):
    # The car's own colour first (its default), then a shared palette with one of each lock kind.
    return [colour(own),
            colour([0.92,0.92,0.9]),
            colour([0.15,0.16,0.18]),
            colour([0.1,0.52,0.5]),
            colour([0.95,0.7,0.12],1,800),
            colour([0.95,0.42,0.3],2),
            colour([0.42,0.24,0.62],3,lockHours=24),
            colour([0.5,0.52,0.56],5,material=M['chrome'],unlockedMinutes=30),
            colour([0.62,0.5,0.34],1,1500,material=M['pearl'])]
WHEEL_COLOURS=[colour([0.72,0.74,0.78]),colour([0.08,0.08,0.09]),colour([0.85,0.66,0.25]),colour([0.9,0.9,0.9])]

def panel(name,pos,size,m,euler=None,children=None,active=True,holder=True,layer=None):
    """A box in material m; a paint slot of the car's painter unless holder is False."""
    comps=[{'type':'MeshFilter'},shape('box',size=r3(size)),rend(m,shadows=True)]
    if holder: comps.append({'type':'CustomizableChasisRenderer'})
    o=node(name,pos,euler,comps,children,active)
    if layer is not None: o['layer']=layer
    return o

def tuning_parts(c, paint):
    """The spoilers and hoods the tuning swaps, under "Tuning"; each part's meshes dent with the body."""
    L=c['L']; W=c['W']; h=L/2
    top=c['trunk'] if c.get('kind')!='pickup' else c['belt']
    rz=-h+0.22
    lay=TUNING_LAYER
    lip=panel('Lip',[0,top+0.04,rz],[W-0.34,0.06,0.22],paint,[-6,0,0],active=False,layer=lay)
    posts=[panel('Post%s'%s,[x,-0.14,0.02],[0.06,0.26,0.1],M['trim'],holder=False,layer=lay) for s,x in (('L',-(W/2-0.38)),('R',W/2-0.38))]
    wing=panel('Wing',[0,top+0.3,rz+0.02],[W-0.2,0.05,0.34],M['trim'],[-8,0,0],posts,active=False,holder=False,layer=lay)
    # The hood panel lies on the bonnet's slope, from the windscreen's foot to the nose's top.
    z0=c['ws']; z1=h-0.18; y0=c['belt']; y1=c['hood']
    run=z1-z0; rise=y0-y1
    pitch=math.degrees(math.atan2(rise,run))
    hl=math.hypot(run,rise)
    mid=[0,(y0+y1)/2+0.02,(z0+z1)/2]
    hw=W-0.36
    stock=panel('Stock',mid,[hw,0.03,hl],paint,[pitch,0,0],layer=lay)
    scoop=panel('Scoop',[0,0.06,-0.05*hl],[0.5,0.1,0.42*hl],paint,[-6,0,0],layer=lay)
    vents=[panel('Vent%d'%i,[x,0.02,0.12*hl],[0.2,0.02,0.3*hl],M['trim'],holder=False,layer=lay) for i,x in enumerate((-0.42,0.42))]
    vented=panel('Vented',mid,[hw,0.03,hl],paint,[pitch,0,0],[scoop]+vents,active=False,layer=lay)
    def grp(n,kids): o=node(n,children=kids); o['layer']=lay; return o
    return grp('Tuning',[grp('Spoilers',[lip,wing]),grp('Hoods',[stock,vented])])

M['tintDark']=mat('Cars/GlassShellDark','Standard',[0.02,0.02,0.03,0.82],{'_Mode':3,'_Glossiness':0.95})
M['lensSmoke']=mat('Cars/LampSmoked','Standard',[0.12,0.03,0.03,1],{'_Glossiness':0.9},[0.05,0.0,0.0,1])
M['lensBlue']=mat('Cars/HeadLampBlue','Standard',[0.7,0.82,1,1],{'_Glossiness':0.9},[0.2,0.26,0.4,1])

def part_entry(cat, idx, price, effects, children=None):
    """One entry of a parts category: its place, its price and what choosing it does."""
    comps=[{'type':'CommonPart','fields':{'carPartCategoryName':cat,'carPartIndex':idx,'price':price}}]+effects
    o=node('Part%d'%idx,comps=comps,children=children or [])
    o['layer']=TUNING_LAYER
    return o

def parts_categories(name, c, garage):
    """The parts tuning's categories (numbered as the tuning expects, 0 to 8 without gaps) and its
    colour list, placed under the car's "Tuning" child. Each part's alternative shape is a child
    of its entry, shown exactly while the entry is chosen; the stock bumpers stay the body's."""
    L=c['L']; W=c['W']; y0=c['y0']; r=c['r']; h=L/2; lay=TUNING_LAYER
    top=c['trunk'] if c.get('kind')!='pickup' else c['belt']
    base='/%s/Tuning/'%name
    def shown(*paths): return {'type':'OriginalPart','fields':{'originalPart':list(paths)}}
    def own(cat_name, idx): return base+cat_name+'/Part%d/Shape'%idx
    def lenses(kind, m):
        return [{'type':'MaterialPart','fields':{'material':m,'materialModel':'/%s/Trim/%s%s'%(name,kind,side)}} for side in ('Left','Right')]
    def cat(num, label, entries, opened='100000000'):
        o=node(label,comps=[{'type':'CarPartCategory','fields':{'carPartCategoryName':num,'partsUnlockedDefaultValue':opened}}],children=entries)
        o['layer']=lay
        return o
    fz=round(h-0.02,3); bz=round(-h+0.02,3)
    # The diffuser hangs below the rear plate (which starts 0.05 above the body's floor), never over it.
    splitter=panel('Splitter',[0,round(y0+0.05,3),round(h+0.02,3)],[W-0.02,0.12,0.16],M['trim'],holder=False,layer=lay)
    diffuser=panel('Diffuser',[0,round(y0-0.01,3),round(-h-0.02,3)],[W-0.1,0.1,0.16],M['trim'],[8,0,0],holder=False,layer=lay)
    sills=[panel('Sill%s'%s,[x,round(y0+0.04,3),0],[0.08,0.1,round(L*0.5,3)],M['trim'],holder=False,layer=lay) for s,x in (('L',-(W/2+0.01)),('R',W/2+0.01))]
    wide=[panel('Sill%s'%s,[x,round(y0+0.06,3),0],[0.14,0.16,round(L*0.54,3)],M['trim'],holder=False,layer=lay) for s,x in (('L',-(W/2+0.03)),('R',W/2+0.03))]
    duck=panel('Duck',[0,round(top+0.05,3),round(-h+0.12,3)],[W-0.3,0.08,0.12],M['trim'],[-14,0,0],holder=False,layer=lay)
    tall=panel('Tall',[0,round(top+0.42,3),round(-h+0.2,3)],[W-0.1,0.04,0.3],M['trim'],[-6,0,0],
               [panel('Stand%s'%s,[x,-0.2,0],[0.05,0.4,0.08],M['trim'],holder=False,layer=lay) for s,x in (('L',-(W/2-0.4)),('R',W/2-0.4))],
               holder=False,layer=lay)
    wheels=['/%s/Wheels/%s'%(name,n) for n in ('FL','FR','RL','RR')]
    def ride(delta): return {'type':'LengthSetting','fields':{'wheelDeltaPosY':delta,'wheels':wheels,'isGarage':garage,'carParts':[]}}
    tw=c.get('tw',0.24)
    rim=node('Rim',comps=[shape('wheel',segments=24,radius=round(r*1.03,3),width=round(tw+0.03,3),rimRadius=round(r*0.8,3),rimWidth=round(tw*0.8,3)),
                          rend(M['tyre'],M['trim'])],active=False)
    rim['layer']=lay
    cats=[
      cat(0,'BumperFront',[part_entry(0,0,0,[shown('/%s/Trim/BumperFront'%name)]),
                           part_entry(0,1,400,[shown(own('BumperFront',1))],[node('Shape',children=[splitter],active=False)])]),
      cat(1,'BumperRear',[part_entry(1,0,0,[shown('/%s/Trim/BumperRear'%name)]),
                          part_entry(1,1,400,[shown(own('BumperRear',1))],[node('Shape',children=[diffuser],active=False)])]),
      cat(2,'Sills',[part_entry(2,0,0,[]),
                     part_entry(2,1,250,[shown(own('Sills',1))],[node('Shape',children=sills,active=False)]),
                     part_entry(2,2,600,[shown(own('Sills',2))],[node('Shape',children=wide,active=False)])],'110000000'),
      cat(3,'Spoiler',[part_entry(3,0,0,[]),
                       part_entry(3,1,300,[shown(own('Spoiler',1))],[node('Shape',children=[duck],active=False)]),
                       part_entry(3,2,900,[shown(own('Spoiler',2))],[node('Shape',children=[tall],active=False)])],'110000000'),
      cat(4,'RearLights',[part_entry(4,0,0,lenses('TailLamp',M['tailOff'])),part_entry(4,1,200,lenses('TailLamp',M['lensSmoke']))],'110000000'),
      cat(5,'HeadLights',[part_entry(5,0,0,lenses('HeadLamp',M['headOff'])),part_entry(5,1,350,lenses('HeadLamp',M['lensBlue']))]),
      cat(6,'RideHeight',[part_entry(6,0,0,[ride(0)]),part_entry(6,1,300,[ride(0.04)]),part_entry(6,2,700,[ride(0.08)])],'110000000'),
      cat(7,'Tint',[part_entry(7,0,0,[{'type':'MaterialPart','fields':{'material':M['glassShell'],'materialModel':'/%s/GlassShell'%name}}]),
                    part_entry(7,1,150,[{'type':'MaterialPart','fields':{'material':M['tintDark'],'materialModel':'/%s/GlassShell'%name}}])],'110000000'),
      cat(8,'Wheels',[part_entry(8,0,0,[]),
                      part_entry(8,1,800,[{'type':'WheelPart','fields':{'wheelPart':base+'Wheels/Part1/Rim','mountPoints':wheels,
                                                                      'rotation':[[0,0,0]]*4,'scale':0}}],[rim])]),
    ]
    colours=node('PartColours',comps=[{'type':'ColorSetting','fields':{'carNum':LOCKS[name][2],'btnOpacity':1,'colorableParts':[],
        'carColorEntity':[{'carColors':list(c['color']),'colorState':0},{'carColors':[0.1,0.1,0.12,1],'colorState':0},
                          {'carColors':[0.95,0.75,0.1,1],'colorState':1},{'carColors':[0.2,0.8,0.9,1],'colorState':2}]}}])
    return cats+[colours]

def part_meshes(name, tuning):
    """Paths of every mesh under the tuning parts."""
    out=[]
    def walk(o,path):
        p=path+'/'+o['name']
        if any(k['type']=='MeshFilter' for k in o.get('components',[])): out.append(p)
        for ch in o.get('children',[]): walk(ch,p)
    walk(tuning,'/'+name)
    return out

def holders(o, kind, path=''):
    """Paths of the objects at and under o that carry a holder of this kind."""
    p=path+'/'+o['name']
    out=[p] if any(k['type']==kind for k in o.get('components',[])) else []
    for ch in o.get('children',[]): out+=holders(ch,kind,p)
    return out

def shrunk(outline, k):
    """The outline scaled by k about its centre, a little inside the original."""
    cz=sum(p[0] for p in outline)/len(outline); cy=sum(p[1] for p in outline)/len(outline)
    return [[round(cz+(z-cz)*k,3),round(cy+(y-cy)*k,3)] for z,y in outline]

def plate(car_name, name, pos, rear, m):
    # The plate's text goes on "Text", just off its outer face (the plate's own +z); a surface text
    # shows to a camera looking along its own +z, so it is turned to face out of the plate.
    text='/%s/%s/Text'%(car_name,name)
    return node(name,pos,[0,180,0] if rear else None,
                [shape('box',size=[0.52,0.12,0.02]),rend(m,shadows=False),
                 {'type':'CarNumber','fields':{'numberBackground':'/%s/%s'%(car_name,name),'numberText':text}}],
                [node('Text',[0,0,0.012],[0,180,0],
                      [{'type':'SurfaceText','fields':{'size':[0.48,0.1],'color':[0.05,0.05,0.08,1],'fontSize':0.85}}])])

def tuning(name, c, wheel_sets):
    return {'type':'CarTuningController','fields':{
        'saveInPrefs':True,'carStateId':c['id'],
        'customizeWheels':True,'customWheels':[{'wheels':['/%s/Wheels/%s/Set%d'%(name,w,i) for w in ('FL','FR','RL','RR')]} for i in range(wheel_sets)],
        'defaultWheel':0,
        'customizeSpoiler':True,'customSpoilers':[{'spoiler':None},{'spoiler':'/%s/Tuning/Spoilers/Lip'%name},{'spoiler':'/%s/Tuning/Spoilers/Wing'%name}],
        'defaultSpoiler':0,
        'customizeHood':True,'customHoods':[{'hood':'/%s/Tuning/Hoods/Stock'%name},{'hood':'/%s/Tuning/Hoods/Vented'%name}],
        'defaultHood':0,
        'customizeTone':True,'toner':{'useClose':True,'material':M['tint']},'defaultTone':0.5,
        'customizeClirrens':True,'frontClirrens':c['clearance'],'rearClirrens':c['clearance'],'defaultClirrens':0.5,
        'customizeColor':True,'colors':body_colours(c['color'][:3]),'defaultColor':0,
        'customizeWheelColor':True,'wheelsPainter':'/%s/Wheels'%name,'wheelColors':WHEEL_COLOURS,'defaultWheelColor':0,
        'customizeNumber':True,'defaultNumber':c['plate'],
        'customizeDecals':True,'decalTextureNames':['_DecalTex']}}

def body_outline(c):
    """The body's side outline (z, y), from the rear bottom round the arches to the nose and back over the top."""
    L=c['L']; y0=c['y0']; r=c['r']; h=L/2
    a=r+0.07
    prof=[[-h, y0+0.06]]
    prof+=arch(c['zr'], r, a)
    prof+=arch(c['zf'], r, a)
    prof+=[[h, y0+0.08],[h, c['nose']],[h-0.18, c['hood']],[c['ws'], c['belt']]]
    if c.get('kind')=='pickup':
        # The cab's back wall drops to the load bed's floor, which runs to the tail.
        prof+=[[c['rw'], c['belt']],[c['rw'], c['bed']],[-h, c['bed']]]
    else:
        prof+=[[c['rw'], c['trunk']],[-h+0.08, c['trunk']],[-h, c['tail']]]
    return [[round(p[0],3),round(p[1],3)] for p in prof]

def load_bed(c, paint):
    """The pickup's bed: two side walls and the tailgate, painted with the body."""
    L=c['L']; W=c['W']; h=L/2
    fl=c['bed']; top=c['belt']; hgt=top-fl; zc=(c['rw']-h)/2; ln=c['rw']+h
    return node('Bed',children=[
        panel('SideLeft',[-(W/2-0.05),fl+hgt/2,zc],[0.1,hgt,ln],paint),
        panel('SideRight',[W/2-0.05,fl+hgt/2,zc],[0.1,hgt,ln],paint),
        panel('Tailgate',[0,fl+hgt/2,-h+0.05],[W-0.2,hgt,0.1],paint),
        panel('Floor',[0,fl+0.015,zc],[W-0.2,0.03,ln-0.1],M['trim'],holder=False)])

def light_bar(c):
    """A roof bar of red and blue lenses; the siren's beacon mounts on top of it."""
    W=c['W']; y=c['roof']+0.02+c['barH']/2; z=(c['roofF']+c['roofR'])/2
    bw=W-0.5
    return node('LightBar',[0,y,z],children=[
        node('Base',comps=[shape('box',size=r3([bw,c['barH'],0.26])),rend(M['trim'],shadows=True)]),
        node('Red',[-bw/4,0.01,0],comps=[shape('box',size=r3([bw/2-0.04,c['barH']-0.02,0.28])),rend(M['barRed'],shadows=False)]),
        node('Blue',[bw/4,0.01,0],comps=[shape('box',size=r3([bw/2-0.04,c['barH']-0.02,0.28])),rend(M['barBlue'],shadows=False)])])

def wheel_sets(c):
    r=c['r']; tw=c.get('tw',0.24)
    # stock; wider with a bigger rim; a deep dish with a small recessed face
    return [dict(radius=r,width=tw),
            dict(radius=r,width=round(tw+0.05,3),rimRadius=round(r*0.74,3),rimWidth=round((tw+0.05)*0.9,3)),
            dict(radius=r,width=tw,rimRadius=round(r*0.7,3),rimWidth=round(tw*0.5,3))]

def car(name, c, garage):
    L=c['L']; W=c['W']; y0=c['y0']; r=c['r']; zf=c['zf']; zr=c['zr']; wx=c['wx']
    h=L/2
    prof=body_outline(c)
    # the greenhouse, a little outside the body where it shows
    rear_y=c['belt'] if c.get('kind')=='pickup' else c['trunk']
    gl=[[c['ws'], c['belt']-0.04],[c['roofF'], c['roof']],[c['roofR'], c['roof']],[c['rw'], rear_y-0.04]]
    rf=[[c['roofF']+0.02, c['roof']+0.02],[c['roofR']-0.02, c['roof']+0.02],[c['roofR']+0.03, c['roof']-0.05],[c['roofF']-0.03, c['roof']-0.05]]
    rf=[[round(p[0],3),round(p[1],3)] for p in rf]
    gl=[[round(p[0],3),round(p[1],3)] for p in gl]
    # Plain colours go to the mask colour; the main colour stays white so the mask colour is the paint.
    paint=mat('Cars/'+name+'Paint',MASKED,[1,1,1,1],{'_Glossiness':0.78},colors={'_MaskColor':c['color']})
    wheels=[('FL',-wx,zf,True),('FR',wx,zf,True),('RL',-wx,zr,False),('RR',wx,zr,False)]
    conn_y=round(0.22+r,3)
    sus=c.get('suspension',{})
    ws=[]
    for n,x,z,front in wheels:
        w={'connection':[x,conn_y,z],'radius':r,'restLength':0.3,'stiffness':30,'compressionDamping':2.3,
           'relaxationDamping':3.4,'maxTravel':0.2,'maxSuspensionForce':60000,'frictionSlip':1.1,'rollInfluence':0.1,
           'front':front,'steered':front,'driven':not front,'visual':'/%s/Wheels/%s'%(name,n)}
        w.update(sus)
        ws.append(w)
    top=c['roof']; bodyH=top-y0
    sets=wheel_sets(c)
    wheelObjs=[]
    for n,x,z,front in wheels:
        kids=[]
        for i,s in enumerate(sets):
            kids.append(node('Set%d'%i,comps=[shape('wheel',segments=24,**s),rend(M['tyre'],M['rim']),
                                             {'type':'CustomizableWheelRenderer','fields':{'materialIndex':1}}],active=i==0))
        wheelObjs.append({'name':n,'position':[x,r,z],'children':kids})
    ly=c['lampY']; ty=c['tailLampY']; lx=W/2-0.22
    fz=round(h-0.01,3); bz=round(-h+0.01,3)
    lamps=[
      box('IndicatorLeftFront',[-(W/2-0.08),ly,fz],[0.12,0.06,0.06],M['indicator'],False),
      box('IndicatorLeftRear',[-(W/2-0.08),ty+0.08,bz],[0.12,0.06,0.06],M['indicator'],False),
      box('IndicatorRightFront',[W/2-0.08,ly,fz],[0.12,0.06,0.06],M['indicator'],False),
      box('IndicatorRightRear',[W/2-0.08,ty+0.08,bz],[0.12,0.06,0.06],M['indicator'],False),
      box('HighBeamLeft',[-lx,ly,fz+0.005],[0.3,0.1,0.06],M['beam'],False),
      box('HighBeamRight',[lx,ly,fz+0.005],[0.3,0.1,0.06],M['beam'],False),
      box('BrakeLightLeft',[-lx,ty,bz-0.005],[0.3,0.09,0.06],M['brake'],False),
      box('BrakeLightRight',[lx,ty,bz-0.005],[0.3,0.09,0.06],M['brake'],False),
      box('ReverseLight',[0.3,ty-0.1,bz],[0.14,0.06,0.05],M['reverse'],False)]+dipped_beams(lx,ly,fz+0.12)
    trim=[
      box('HeadLampLeft',[-lx,ly,fz],[0.32,0.12,0.05],M['headOff']),
      box('HeadLampRight',[lx,ly,fz],[0.32,0.12,0.05],M['headOff']),
      box('TailLampLeft',[-lx,ty,bz],[0.32,0.1,0.05],M['tailOff']),
      box('TailLampRight',[lx,ty,bz],[0.32,0.1,0.05],M['tailOff']),
      box('Grille',[0,round(ly-0.12,3),fz],[W-0.7,0.14,0.04],M['trim']),
      box('BumperFront',[0,round(y0+0.1,3),round(h-0.02,3)],[W-0.06,0.14,0.08],M['trim']),
      box('BumperRear',[0,round(y0+0.11,3),round(-h+0.02,3)],[W-0.06,0.14,0.08],M['trim'])]
    chassis={'type':'CustomizableChasisRenderer'}
    parts=tuning_parts(c, paint)
    parts['tag']='Tuning'
    parts['children']+=parts_categories(name, c, garage)
    # The roof sits under the body, which takes brush paint (PaintObject): the two share one paint
    # layer, the body in the lower three quarters of its texture space and the roof above.
    roof={'name':'Roof','components':[shape('carBody',width=round(W-0.12,3),edgeRadius=0.03,segments=2,profile=rf,
                                            uvOffset=[0,0.76],uvScale=[1,0.24]),rend(paint),chassis]}
    body=[
      {'name':'Body','components':[shape('carBody',width=W,edgeRadius=c.get('edge',0.14),segments=3,profile=prof,
                                         uvScale=[1,0.74]),rend(paint),chassis,{'type':'PaintObject'}],
       'children':[roof]},
      {'name':'Glass','components':[shape('carBody',width=round(W-0.16,3),edgeRadius=0.08,segments=2,profile=gl),rend(M['glass']),
                                    {'type':'CustomizableToneRenderer'}]},
      {'name':'GlassShell','components':[shape('carBody',width=round(W-0.2,3),edgeRadius=0.08,segments=2,profile=shrunk(gl,0.97)),
                                         rend(M['glassShell'],shadows=False)]},
      {'name':'Trim','children':trim}]
    if c.get('kind')=='pickup': body.append(load_bed(c, paint))
    if c.get('barH'): body.append(light_bar(c))
    body+=[{'name':'Wheels','components':[],'children':wheelObjs}, parts,
           plate(name,'PlateFront',[0,round(y0+0.1,3),round(h+0.035,3)],False,M['plate']),
           plate(name,'PlateRear',[0,round(y0+0.11,3),round(-h-0.035,3)],True,M['plateRear'])]
    # Paths inside the prefab: the painter, the plates and the wheels name the objects they work.
    paintObjs=['/'+name+p for o in body for p in holders(o,'CustomizableChasisRenderer')]
    rims=['/'+name+p for o in body for p in holders(o,'CustomizableWheelRenderer')]
    for o in body:
        if o['name']=='Wheels': o['components']=[{'type':'CarPainter','fields':{'renderers':rims}}]
    looks=[tuning(name,c,len(sets)),{'type':'CarPainter','fields':{'renderers':paintObjs}},
           {'type':'DamageParts','fields':{'deformMeshesList':part_meshes(name,parts)}}]
    if garage:
        # The show car on the turntable: the looks and the tuning only, no physics, lamps or crew.
        comps=[locked(name)]+looks
        obj={'name':name,'layer':PLAYER_LAYER,'components':comps,'children':body}
        out_name=name+'Garage'
    else:
        ctl=c.get('controller',{})
        comps=[locked(name), fuel_tank(),
          {'type':'RigidBody','fields':{'mass':c['mass'],'angularDrag':0.05,'centerOfMass':[0,0.35,0.05],'maxAngularVelocity':6,'continuous':True,'interpolate':True}},
          {'type':'BoxCollider','fields':{'center':[0,round(y0+bodyH/2,3),0],'size':[W,round(bodyH,3),L],'friction':0.4}},
          {'type':'CarController','fields':ctl},
          car_lights(name),
          {'type':'RaycastVehicle','fields':{'antiRollFront':c.get('antiRoll',(12000,8000))[0],'antiRollRear':c.get('antiRoll',(12000,8000))[1],
                                             'slidingGrip':0.85,'wheels':ws}}]
        cab, dashboard = interior(name, c)
        comps.append(dashboard)
        smoke, smoke_node = tyre_smoke(name)
        comps.append(smoke)
        comps+=looks
        eye,_=cabin(c)
        obj={'name':name,'tag':'Player','layer':PLAYER_LAYER,'components':comps,'children':body+[
          {'name':'Lamps','children':lamps},
          cab,
          driver(name, c)]+horn_and_siren(name, c)+[
          {'name':'FpsCamera','position':r3(eye)},
          {'name':'WheelCamera','position':[1.0,0.5,1.0]}, smoke_node]}
        out_name=name
    with open(R+'Cars/'+out_name+'.json','w') as out:
        json.dump({'objects':[obj]},out,indent=1)
        out.write('\n')

# The parts tuning's flags of each car: whether its parts stay hidden (none do: the catalogue's own
# lock already keeps a car that is not open yet out of the parts screen, and a car that opens later
# must then take parts), its price and its number in the parts tuning's keys.
LOCKS={'Comet':(False,0,0),'Breeze':(False,5000,1),'Ranger':(False,0,2),'Hauler':(False,0,3),'Vela':(False,0,4),'Warden':(False,0,5)}
def locked(name):
    lock,price,index=LOCKS[name]
    return {'type':'CarLocked','fields':{'carLocked':lock,'carPrice':price,'carIndex':index}}
cars={
 'Comet':dict(L=4.3,W=1.82,y0=0.3,r=0.34,zf=1.35,zr=-1.3,wx=0.8,nose=0.62,hood=0.82,ws=0.55,belt=0.92,roofF=-0.15,roofR=-0.6,rw=-1.75,roof=1.3,trunk=0.98,tail=0.9,
              color=[0.78,0.08,0.06,1],mass=1250,lampY=0.66,tailLampY=0.82,edge=0.16,
              id='comet',plate='CMT 101',clearance={'min':-0.04,'max':0.06}),
 'Breeze':dict(L=3.95,W=1.74,y0=0.3,r=0.33,zf=1.25,zr=-1.2,wx=0.76,nose=0.7,hood=0.88,ws=0.85,belt=0.98,roofF=0.25,roofR=-1.55,rw=-1.84,roof=1.5,trunk=1.05,tail=1.0,
              color=[0.25,0.6,0.85,1],mass=1100,lampY=0.74,tailLampY=0.9,edge=0.18,
              id='breeze',plate='BRZ 202',clearance={'min':-0.04,'max':0.06}),
 'Ranger':dict(L=4.55,W=1.9,y0=0.42,r=0.4,zf=1.45,zr=-1.4,wx=0.84,nose=0.98,hood=1.12,ws=0.9,belt=1.22,roofF=0.4,roofR=-1.95,rw=-2.2,roof=1.84,trunk=1.3,tail=1.28,
              color=[0.3,0.38,0.2,1],mass=1700,lampY=0.95,tailLampY=1.08,edge=0.12,tw=0.28,
              id='ranger',plate='RGR 303',clearance={'min':-0.05,'max':0.12}),
 # A pickup: a tall cab and an open load bed; heavy, with stiff springs and a lazy, torquey engine.
 'Hauler':dict(kind='pickup',L=5.1,W=1.94,y0=0.44,r=0.41,zf=1.62,zr=-1.55,wx=0.85,nose=1.0,hood=1.16,ws=1.0,belt=1.24,roofF=0.52,roofR=-0.46,rw=-0.62,roof=1.88,
              bed=0.9,color=[0.86,0.52,0.16,1],mass=1950,lampY=0.98,tailLampY=1.02,edge=0.12,tw=0.28,
              id='hauler',plate='HLR 404',clearance={'min':-0.05,'max':0.14},
              suspension={'stiffness':36,'maxSuspensionForce':80000,'compressionDamping':2.6,'relaxationDamping':3.8},
              antiRoll=(14000,10000),
              controller={'maxSpeed':165,'maxEngineRpm':5200,'upshiftRpm':4700,'downshiftRpm':2000,
                          'torqueCurve':[[1000,260],[1800,320],[2800,340],[4000,310],[5200,250]],
                          'gearRatios':[3.6,2.2,1.5,1.1,0.85],'brakeForce':14000,'airDrag':0.5}),
 # A sports coupé: low, with a long nose; light and quick, on stiff short springs and grippy tyres.
 'Vela':dict(L=4.45,W=1.86,y0=0.26,r=0.33,zf=1.42,zr=-1.32,wx=0.82,nose=0.5,hood=0.68,ws=0.15,belt=0.84,roofF=-0.5,roofR=-0.98,rw=-1.85,roof=1.16,trunk=0.88,tail=0.82,
              color=[0.12,0.28,0.62,1],mass=1180,lampY=0.56,tailLampY=0.72,edge=0.15,tw=0.26,
              id='vela',plate='VELA 5',clearance={'min':-0.03,'max':0.04},
              suspension={'stiffness':40,'restLength':0.26,'compressionDamping':2.6,'relaxationDamping':3.8,'frictionSlip':1.25},
              antiRoll=(15000,11000),
              controller={'maxSpeed':235,'maxEngineRpm':7600,'upshiftRpm':7000,'downshiftRpm':3200,
                          'torqueCurve':[[1000,170],[2500,230],[4000,280],[5500,300],[6800,280],[7600,240]],
                          'maxSteerAngle':33,'steerSpeed':200,'brakeForce':13000,'airDrag':0.3}),
 # A police-style saloon with a roof light bar; a long, firm cruiser.
 'Warden':dict(L=4.75,W=1.86,y0=0.3,r=0.35,zf=1.52,zr=-1.42,wx=0.81,nose=0.64,hood=0.84,ws=0.62,belt=0.94,roofF=-0.08,roofR=-0.92,rw=-1.92,roof=1.36,trunk=1.0,tail=0.92,
              barH=0.12,color=[0.1,0.13,0.28,1],mass=1480,lampY=0.67,tailLampY=0.83,edge=0.14,tw=0.25,
              id='warden',plate='WRD 606',clearance={'min':-0.04,'max':0.07},
              suspension={'stiffness':33},antiRoll=(13000,9000),
              controller={'maxSpeed':210,'torqueCurve':[[1000,190],[2000,235],[3500,265],[5000,260],[6000,235],[6800,200]],
                          'brakeForce':12500}),
}

# The catalogue, in the garage's order: availability and unlock timer of each car (lock 0 free,
# 1 money, 2 an achievement, 4 an advert; with the timer flag the car also opens unlockHours after
# the first launch) and the power figure the garage shows.
CATALOGUE=[('Comet',0,False,0,0,110),('Breeze',1,True,24,5000,150),('Ranger',4,True,72,0,210),
           ('Hauler',0,False,0,0,190),('Vela',4,True,48,0,260),('Warden',2,True,120,0,200)]
def catalogue():
    entries=[]
    for name,lock,timer,hours,cost,power in CATALOGUE:
        cid=cars[name]['id']
        entries.append({'name':name,'icon':'Icons/'+name,'localizedId':'car_'+cid,'id':cid,
                        'unlockByTimeIgnoreLockType':timer,'unlockHours':hours,
                        'gameModel':'prefab:Cars/'+name,'garageModel':'prefab:Cars/'+name+'Garage',
                        'lockType':lock,'cost':cost,'achievement':'','enginePower':power})
    with open(R+'Content/Content.json','w') as out:
        json.dump({'asset':'ContentSettings','fields':{'cars':entries}},out,indent=1)
        out.write('\n')

if __name__=='__main__':
    write_paint_mask()
    for n,c in cars.items():
        car(n, c, False)
        car(n, c, True)
    catalogue()
    print('cars written under', R+'Cars')
