"""The catalogue cars' prefabs and their materials: body, wheels, lamps, horn, siren beacon, fuel tank, dash and driver."""
# Run from anywhere: python3 tools/content/cars.py. Writes content/resources/Cars/{Comet,Breeze,Ranger}.json
# and content/resources/Materials/Cars/*.json, the same bytes every run.
#
# Each car's root is tagged "Player" and sits on PLAYER_LAYER with its collider: the levels' pick-ups,
# drowning zone and turn-signal zones mask that layer, and the fuel pumps look for the tag. Metres;
# z forward, y up, x to the right; the driver sits on the left.
import json, math, os

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
R = os.path.join(REPO, 'content', 'resources') + '/'
PLAYER_LAYER = 8
def mat(path, shader='Standard', color=None, floats=None, emission=None, queue=None):
    f={'shader':shader}
    cols={}
    if color: cols['_Color']=color
    if emission: cols['_EmissionColor']=emission
    if cols: f['colors']=cols
    if floats: f['floats']=floats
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
    roof=c['roof']+0.02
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

def fuel_tank():
    # Off in the prefab: the level's session switches it on, so the garage's show car burns nothing.
    return {'type':'Gasoline','enabled':False,'fields':{'gasoline':100,'threshold':20,'speedOfUse':0.05,
            'normalLevelColor':[0.3,0.85,0.35,1],'lowLevelColor':[1,0.3,0.2,1]}}

def car(name, locked, c):
    L=c['L']; W=c['W']; y0=c['y0']; r=c['r']; zf=c['zf']; zr=c['zr']; wx=c['wx']
    h=L/2
    a=r+0.07
    prof=[[-h, y0+0.06]]
    prof+=arch(zr, r, a)
    prof+=arch(zf, r, a)
    prof+=[[h, y0+0.08],[h, c['nose']],[h-0.18, c['hood']],[c['ws'], c['belt']],[c['rw'], c['trunk']],[-h+0.08, c['trunk']],[-h, c['tail']]]
    prof=[[round(p[0],3),round(p[1],3)] for p in prof]
    # the greenhouse, a little outside the body where it shows
    gl=[[c['ws'], c['belt']-0.04],[c['roofF'], c['roof']],[c['roofR'], c['roof']],[c['rw'], c['trunk']-0.04]]
    rf=[[c['roofF']+0.02, c['roof']+0.02],[c['roofR']-0.02, c['roof']+0.02],[c['roofR']+0.03, c['roof']-0.05],[c['roofF']-0.03, c['roof']-0.05]]
    rf=[[round(p[0],3),round(p[1],3)] for p in rf]
    gl=[[round(p[0],3),round(p[1],3)] for p in gl]
    paint=mat('Cars/'+name+'Paint',spec,c['color'],{'_Glossiness':0.78})
    wheels=[('FL',-wx,zf,True),('FR',wx,zf,True),('RL',-wx,zr,False),('RR',wx,zr,False)]
    conn_y=round(0.22+r,3)
    ws=[]
    for n,x,z,front in wheels:
        ws.append({'connection':[x,conn_y,z],'radius':r,'restLength':0.3,'stiffness':30,'compressionDamping':2.3,
                   'relaxationDamping':3.4,'maxTravel':0.2,'maxSuspensionForce':60000,'frictionSlip':1.1,'rollInfluence':0.1,
                   'front':front,'steered':front,'driven':not front,'visual':'/%s/Wheels/%s'%(name,n)})
    top=c['roof']; bodyH=top-y0
    comps=[locked, fuel_tank(),
      {'type':'RigidBody','fields':{'mass':c['mass'],'angularDrag':0.05,'centerOfMass':[0,0.35,0.05],'maxAngularVelocity':6,'continuous':True,'interpolate':True}},
      {'type':'BoxCollider','fields':{'center':[0,round(y0+bodyH/2,3),0],'size':[W,round(bodyH,3),L],'friction':0.4}},
      {'type':'CarController','fields':{}},
      car_lights(name),
      {'type':'RaycastVehicle','fields':{'antiRollFront':12000,'antiRollRear':8000,'slidingGrip':0.85,'wheels':ws}}]
    tw=c.get('tw',0.24)
    wheelObjs=[]
    for n,x,z,front in wheels:
        wheelObjs.append({'name':n,'position':[x,r,z],'children':[
          {'name':'Tyre','components':[shape('wheel',radius=r,width=tw,segments=24),rend(M['tyre'],M['rim'])]}]})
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
    cab, dashboard = interior(name, c)
    comps.append(dashboard)
    eye,_=cabin(c)
    obj={'name':name,'tag':'Player','layer':PLAYER_LAYER,'components':comps,'children':[
      {'name':'Body','components':[shape('carBody',width=W,edgeRadius=c.get('edge',0.14),segments=3,profile=prof),rend(paint)]},
      {'name':'Glass','components':[shape('carBody',width=round(W-0.16,3),edgeRadius=0.08,segments=2,profile=gl),rend(M['glass'])]},
      {'name':'Roof','components':[shape('carBody',width=round(W-0.12,3),edgeRadius=0.03,segments=2,profile=rf),rend(paint)]},
      {'name':'Trim','children':trim},
      {'name':'Wheels','children':wheelObjs},
      {'name':'Lamps','children':lamps},
      cab,
      driver(name, c)]+horn_and_siren(name, c)+[
      {'name':'FpsCamera','position':r3(eye)},
      {'name':'WheelCamera','position':[1.0,0.5,1.0]}]}
    with open(R+'Cars/'+name+'.json','w') as out:
        json.dump({'objects':[obj]},out,indent=1)
        out.write('\n')

# The garage's lock and price of each car (its place in the catalogue).
LOCKS={'Comet':(False,0,0),'Breeze':(True,5000,1),'Ranger':(True,0,2)}
def locked(name):
    lock,price,index=LOCKS[name]
    return {'type':'CarLocked','fields':{'carLocked':lock,'carPrice':price,'carIndex':index}}
cars={
 'Comet':dict(L=4.3,W=1.82,y0=0.3,r=0.34,zf=1.35,zr=-1.3,wx=0.8,nose=0.62,hood=0.82,ws=0.55,belt=0.92,roofF=-0.15,roofR=-0.6,rw=-1.75,roof=1.3,trunk=0.98,tail=0.9,
              color=[0.78,0.08,0.06,1],mass=1250,lampY=0.66,tailLampY=0.82,edge=0.16),
 'Breeze':dict(L=3.95,W=1.74,y0=0.3,r=0.33,zf=1.25,zr=-1.2,wx=0.76,nose=0.7,hood=0.88,ws=0.85,belt=0.98,roofF=0.25,roofR=-1.55,rw=-1.9,roof=1.5,trunk=1.05,tail=1.0,
              color=[0.25,0.6,0.85,1],mass=1100,lampY=0.74,tailLampY=0.9,edge=0.18),
 'Ranger':dict(L=4.55,W=1.9,y0=0.42,r=0.4,zf=1.45,zr=-1.4,wx=0.84,nose=0.98,hood=1.12,ws=0.9,belt=1.22,roofF=0.4,roofR=-1.95,rw=-2.2,roof=1.84,trunk=1.3,tail=1.28,
              color=[0.3,0.38,0.2,1],mass=1700,lampY=0.95,tailLampY=1.08,edge=0.12,tw=0.28),
}
if __name__=='__main__':
    for n,c in cars.items():
        car(n, locked(n), c)
    print('cars written under', R+'Cars')
